// Opening web addresses, documents and programs: through the configured program or the
// desktop's opener, always with an argument vector.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "console/suite_ini.h"
#include "speech/speech.h"
#include "support/voice_fixture.h"

namespace {

class OpenLinkTest : public VoiceTest {
 protected:
  // A program that writes its arguments, one per line, to record.
  std::string recorder(const std::string& name, const std::string& record) {
    std::filesystem::path path = home / name;
    writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " + record + ".tmp\nmv " +
                        record + ".tmp " + record + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }
  // Waits up to 5 s for the program to have written its record.
  std::string awaitRecord(const std::string& record) {
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return readFile(record);
  }
};

TEST_F(OpenLinkTest, WebAddressesGoToTheConfiguredBrowser) {
  std::string record = (home / "browser.txt").string();
  SuiteIniWrite("TECORA", "PROG.HTM", recorder("browser", record));
  OpenLink("http://exemplo.com.br/a b;$(rm -rf x)");
  EXPECT_EQ(awaitRecord(record), "http://exemplo.com.br/a b;$(rm -rf x)\n");
}

TEST_F(OpenLinkTest, WithoutAConfiguredProgramTheDesktopOpenerIsUsed) {
  std::filesystem::create_directories(home / "bin");
  std::string record = (home / "opener.txt").string();
  recorder("bin/xdg-open", record);
  std::string path = std::getenv("PATH");
  setenv("PATH", ((home / "bin").string() + ":" + path).c_str(), 1);
  OpenLink("www.exemplo.com");
  EXPECT_EQ(awaitRecord(record), "www.exemplo.com\n");
  std::filesystem::remove(record);
  // A document goes as a full path, so a name that starts like an option cannot read as one.
  OpenLink("-rf.doc");
  EXPECT_EQ(awaitRecord(record), (home / "-rf.doc").string() + "\n");
  setenv("PATH", path.c_str(), 1);
}

TEST_F(OpenLinkTest, DocumentsGoToTheProgramOfTheirExtension) {
  std::string record = (home / "editor.txt").string();
  SuiteIniWrite("TECORA", "PROG.TXT", recorder("editor", record));
  OpenLink("c:\\docs\\carta.txt");
  EXPECT_EQ(awaitRecord(record), (home / "root/docs/carta.txt").string() + "\n");
}

TEST_F(OpenLinkTest, ProgramsStartFromTheCurrentFolder) {
  std::string record = (home / "program.txt").string();
  recorder("jogo.exe", record);
  OpenLink("jogo.exe");
  EXPECT_EQ(awaitRecord(record), "");
  EXPECT_TRUE(std::filesystem::exists(record));
}

}  // namespace
