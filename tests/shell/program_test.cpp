#include "shell/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "console/suite_ini.h"
#include "support/echo_program.h"

namespace fs = std::filesystem;

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
    ASSERT_NE(scratch, nullptr);
    home = fs::path(scratch) / "shell" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(home);
    for (const char* folder : {"root", "config", "sys", "data"}) fs::create_directories(home / folder);
    setenv("TECORA_ROOT", (home / "root").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("TECORA_SYSDIR", (home / "sys").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  }

  fs::path home;
};

std::string waitForOutput(const fs::path& program) { return WaitForFile(program.string() + ".out"); }

TEST_F(ProgramTest, RunProgramPutsTheOptionsOfAQuotedPathBeforeTheParameters) {
  const fs::path echo = WriteEchoProgram(home / "media player" / "play it");
  const std::string work = (home / "root").string();
  ASSERT_GT(RunProgram("  \"" + echo.string() + "\"  -q --loud ", work,
                       "\"/tmp/msg \xE9 1.mp3\" second", 1),
            0);
  EXPECT_EQ(waitForOutput(echo), work + "\n-q\n--loud\n/tmp/msg \xC3\xA9 1.mp3\nsecond\n");
}

TEST_F(ProgramTest, RunProgramUsesAnUnquotedProgramTextWhole) {
  const fs::path echo = WriteEchoProgram(home / "media player" / "play it");
  ASSERT_GT(RunProgram(" " + echo.string() + " ", "", "a.mp3", 1), 0);
  EXPECT_EQ(waitForOutput(echo), fs::current_path().string() + "\na.mp3\n");
}

TEST_F(ProgramTest, RunProgramFindsAProgramWrittenWithADrive) {
  const fs::path echo = WriteEchoProgram(home / "root" / "kalimu" / "sonareta.exe");
  ASSERT_GT(RunProgram("c:\\kalimu\\sonareta.exe", ".", "x.mp3", 1), 0);
  EXPECT_EQ(waitForOutput(echo), fs::current_path().string() + "\nx.mp3\n");
}

TEST_F(ProgramTest, RunProgramFailsWithoutStartingAnything) {
  const fs::path echo = WriteEchoProgram(home / "media player" / "play it");
  // An opening quote that is never closed stays part of the program's name.
  EXPECT_EQ(RunProgram("\"" + echo.string(), "", "a.mp3", 1), 0);
  EXPECT_EQ(RunProgram("\"" + echo.string() + "\"", (home / "no such dir").string(), "", 1), 0);
  EXPECT_EQ(RunProgram((home / "nothing here").string(), "", "a.mp3", 1), 0);
  EXPECT_EQ(RunProgram("c:\\kalimu\\nenhum.exe", "", "a.mp3", 1), 0);
  EXPECT_EQ(RunProgram("   ", "", "", 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(echo.string() + ".out"));
}

TEST_F(ProgramTest, ReturnPauseTakesOnlyNumbersFromZeroTo1000) {
  const struct {
    const char* value;
    int pause;
  } cases[] = {{"300", 300}, {"0", 0}, {"1000", 1000}, {"5000", 1000}, {"1001", 1000},
               {"-1", 1000}, {"palavra", 1000}, {"30x", 1000}, {"", 1000}, {"99999999999", 1000}};
  for (const auto& c : cases) {
    SuiteIniWrite("TECORA", "TEMPOESPERAPROGVOLTAR", c.value);
    EXPECT_EQ(ProgramReturnPause(), c.pause) << '"' << c.value << '"';
  }
}

}  // namespace
