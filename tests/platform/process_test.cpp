#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/echo_program.h"

namespace fs = std::filesystem;

namespace {

class ProcessStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
    ASSERT_NE(scratch, nullptr);
    folder = fs::path(scratch) / "process" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder / "work dir");
    echoArgs = WriteEchoProgram(folder / "echo args.sh");
  }

  fs::path folder;
  fs::path echoArgs;
};

TEST_F(ProcessStartTest, ArgumentsReachTheProgramLiterallyWithoutAShell) {
  const int pid = ProcessStart(echoArgs.string(),
                               {"one two", "$(touch pwned)", "a;b", "*", "\"q\""},
                               (folder / "work dir").string());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForFile(echoArgs.string() + ".out"),
            (folder / "work dir").string() + "\none two\n$(touch pwned)\na;b\n*\n\"q\"\n");
  EXPECT_FALSE(fs::exists(folder / "work dir" / "pwned"));
}

TEST_F(ProcessStartTest, BareNameIsLookedUpInPath) {
  ASSERT_GT(ProcessStart("sh", {"-c", "echo found > marker.tmp && mv marker.tmp marker"}, folder.string()), 0);
  EXPECT_EQ(WaitForFile(folder / "marker"), "found\n");
}

TEST_F(ProcessStartTest, FailuresAnswerZero) {
  EXPECT_EQ(ProcessStart((folder / "no such program").string(), {}), 0);
  EXPECT_EQ(ProcessStart("no-such-program-anywhere-xyz", {}), 0);
  EXPECT_EQ(ProcessStart(echoArgs.string(), {}, (folder / "missing dir").string()), 0);
  EXPECT_EQ(ProcessStart("", {}), 0);
  fs::permissions(echoArgs, fs::perms::owner_read);
  EXPECT_EQ(ProcessStart(echoArgs.string(), {}), 0);
}

TEST_F(ProcessStartTest, FinishedChildIsReapedNotLeftAsZombie) {
  const int pid = ProcessStart("true", {});
  ASSERT_GT(pid, 0);
  const fs::path entry = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 500 && fs::exists(entry); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(entry));
}

}  // namespace
