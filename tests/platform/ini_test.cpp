#include "console/suite_ini.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "scratch_home.h"

using Ini = ScratchHome;

TEST_F(Ini, ReadsSectionsAndKeysIgnoringCase) {
  writeFile(home / "t.ini",
            "; comment\r\n[Video]\r\nFonte = Lucida Console \r\n;Fonte=no\r\nvazio=\r\n"
            "aspas=\"  dentro  \"\r\n[Outra]\r\nFonte=outra\r\n[video]\r\nextra=segunda\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {{"VIDEO", "FONTE", "Lucida Console"}, {"video", "fonte", "Lucida Console"},
               {"OUTRA", "fonte", "outra"},          {"VIDEO", "VAZIO", ""},
               {"VIDEO", "ASPAS", "  dentro  "},     {"VIDEO", "NADA", "padrao"},
               {"NADA", "FONTE", "padrao"},          {"VIDEO", "extra", "padrao"}};
  for (const Case& c : cases) {
    EXPECT_EQ(IniReadString("t.ini", c.section, c.key, "padrao"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_TRUE(IniHasKey("t.ini", "video", "vazio"));
  EXPECT_FALSE(IniHasKey("t.ini", "video", "nada"));
  EXPECT_EQ(IniReadString("missing.ini", "A", "B", "x"), "x");
}

// A data file read whole: sections in file order, duplicates kept, entries in order, comments
// and lines without "=" left out, lines before the first section belonging to none.
TEST_F(Ini, ReadingEverySectionKeepsTheOrderOfTheFile) {
  writeFile(home / "t.ini",
            "solta=1\r\n[B]\r\n; nota\r\nx = 1 \r\nsem igual\r\ny='dois'\r\n[A]\r\n[b]\r\nx=" +
                std::string(300, 'v') + "\n");
  const std::vector<IniSection> sections = IniReadSections("t.ini");
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].name, "B");
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(sections[0].entries, (Entries{{"x", "1"}, {"y", "dois"}}));
  EXPECT_EQ(sections[1].name, "A");
  EXPECT_TRUE(sections[1].entries.empty());
  EXPECT_EQ(sections[2].entries, (Entries{{"x", std::string(300, 'v')}}));
  EXPECT_TRUE(IniReadSections("missing.ini").empty());
}

TEST_F(Ini, LongValuesAreCut) {
  writeFile(home / "t.ini", "[A]\r\nB=" + std::string(300, 'x') + "\r\n");
  EXPECT_EQ(IniReadString("t.ini", "A", "B").size(), 254u);
}

TEST_F(Ini, WritingChangesOnlyTheLineOfItsKey) {
  const std::string before =
      "; settings\r\n[FOLIMO]\r\nNOMEUSUARIO=Ana\r\n; the port\r\nPortaPop3 = 110\r\n\r\n"
      "[TECORA]\r\nLEGADO=N\r\n";
  writeFile(home / "t.ini", before);
  ASSERT_TRUE(IniWriteString("t.ini", "folimo", "PORTAPOP3", "995"));
  std::string expected = before;
  expected.replace(expected.find("PortaPop3 = 110"), 15, "PORTAPOP3=995");
  EXPECT_EQ(readFile(home / "t.ini"), expected);

  ASSERT_TRUE(IniWriteString("t.ini", "FOLIMO", "USASSL", "SIM"));
  EXPECT_EQ(readFile(home / "t.ini"),
            "; settings\r\n[FOLIMO]\r\nNOMEUSUARIO=Ana\r\n; the port\r\nPORTAPOP3=995\r\nUSASSL=SIM\r\n\r\n"
            "[TECORA]\r\nLEGADO=N\r\n");
  ASSERT_TRUE(IniWriteString("t.ini", "NOVA", "K", "N\xC3O"));
  EXPECT_EQ(IniReadString("t.ini", "nova", "k"), "N\xC3O");
}

TEST_F(Ini, WritingTheValueAKeyAlreadyHasLeavesTheFileAlone) {
  // Line ends of LF alone show a rewrite: it would end every line with CR LF.
  const std::string before = "[TRADUTOR]\nSAIDADEAUDIO=Sa\xED" "da padr\xE3o\nDEVICE_ID = 0\n";
  writeFile(home / "t.ini", before);
  ASSERT_TRUE(IniWriteString("t.ini", "tradutor", "SAIDADEAUDIO", "Sa\xED" "da padr\xE3o"));
  EXPECT_EQ(readFile(home / "t.ini"), before);
  // The same value in another spelling of its line is written as the writer spells it.
  ASSERT_TRUE(IniWriteString("t.ini", "TRADUTOR", "DEVICE_ID", "0"));
  EXPECT_EQ(readFile(home / "t.ini"), "[TRADUTOR]\r\nSAIDADEAUDIO=Sa\xED" "da padr\xE3o\r\nDEVICE_ID=0\r\n");
}

TEST_F(Ini, WritingCreatesTheFileAndItsFolder) {
  ASSERT_TRUE(IniWriteString("c:\\cfg\\novo.ini", "S", "K", "V"));
  EXPECT_EQ(readFile(home / "root/cfg/novo.ini"), "[S]\r\nK=V\r\n");
}

using SuiteIni = ScratchHome;

TEST_F(SuiteIni, LivesInTheConfigFolderUnlessOnlyTheSystemCopyExists) {
  EXPECT_EQ(NativePath(SuiteIniFolder()), (home / "config/Tecora").string());
  writeFile(home / "system/Tecora.ini", "[A]\r\nB=sistema\r\n");
  EXPECT_EQ(NativePath(SuiteIniFolder()), (home / "system").string());
  writeFile(home / "config/Tecora/Tecora.ini", "[A]\r\nC=usuario\r\n");
  EXPECT_EQ(NativePath(SuiteIniFolder()), (home / "config/Tecora").string());
  // Legacy mode reads what the user's file lacks from the system copy.
  EXPECT_EQ(SuiteIniRead("A", "B"), "sistema");
  SuiteIniSetLegacyMode(false);
  EXPECT_EQ(SuiteIniRead("A", "B"), "");
  SuiteIniSetLegacyMode(true);
}

TEST_F(SuiteIni, ExpandsTheFolderShorthands) {
  writeFile(home / "config/Tecora/Tecora.ini",
            "[X]\r\nPROG=@\r\nDADOS=@@\\dados\r\nSOM=@\\som\r\n[TECORA]\r\nPGMTECORA=/opt/tecora\r\n");
  std::string programFolder = ExecutableFolder();
  EXPECT_EQ(SuiteIniRead("X", "PROG"), programFolder);
  EXPECT_EQ(NativePath(SuiteIniRead("X", "DADOS")), (home / "config/Tecora/dados").string());
  EXPECT_EQ(SuiteIniRead("X", "SOM"), "/opt/tecora\\som");
}

TEST_F(SuiteIni, ASelfReferencingProgramFolderStops) {
  writeFile(home / "config/Tecora/Tecora.ini",
            "[X]\r\nSOM=@\\som\r\n[TECORA]\r\nPGMTECORA=x@\\y\r\n");
  std::string value = SuiteIniRead("X", "SOM");  // must return at all
  EXPECT_NE(value.find("som"), std::string::npos);
  writeFile(home / "config/Tecora/Tecora.ini", "[X]\r\nSOM=@\\som\r\n[TECORA]\r\nPGMTECORA=@\\\r\n");
  EXPECT_EQ(SuiteIniRead("X", "SOM"), ExecutableFolder() + "\\som");
}

TEST_F(SuiteIni, WritesTheUserFileAndTheSystemCopyInLegacyMode) {
  writeFile(home / "config/Tecora/Tecora.ini", "[A]\r\n");
  writeFile(home / "system/Tecora.ini", "[A]\r\n");
  SuiteIniWrite("A", "K", "1");
  EXPECT_EQ(readFile(home / "config/Tecora/Tecora.ini"), "[A]\r\nK=1\r\n");
  EXPECT_EQ(readFile(home / "system/Tecora.ini"), "[A]\r\nK=1\r\n");
  SuiteIniSetLegacyMode(false);
  SuiteIniWrite("A", "K", "2");
  EXPECT_EQ(readFile(home / "system/Tecora.ini"), "[A]\r\nK=1\r\n");
  SuiteIniSetLegacyMode(true);
}

TEST_F(SuiteIni, UserFileHoldingThePasswordIsTheUsersAloneAndTheSystemCopyKeepsItsPermissions) {
  namespace fs = std::filesystem;
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read;
  const fs::path user = home / "config/Tecora/Tecora.ini", system = home / "system/Tecora.ini";
  writeFile(system, "[A]\r\n");
  fs::permissions(system, shared);
  // No user file yet: the settings are written to the system copy, which every user reads.
  SuiteIniWrite("A", "K", "1");
  EXPECT_EQ(fs::status(system).permissions() & fs::perms::all, shared);
  writeFile(user, "[A]\r\n");  // as an older version left it
  fs::permissions(user, shared);
  SuiteIniWrite("FOLIMO", "SCCV", "c2VncmVkbw==");
  EXPECT_EQ(fs::status(user).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(system).permissions() & fs::perms::all, shared);
  fs::remove(user);
  fs::remove(system);
  SuiteIniWrite("FOLIMO", "SCCV", "c2VncmVkbw==");  // a new user file
  EXPECT_EQ(fs::status(user).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SuiteIni, RegistryAnswersTheApplicationDataFolderOnly) {
  std::string value = "unchanged";
  EXPECT_TRUE(RegistryReadString(
      RegistryRoot::CurrentUser,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\AppData", value));
  EXPECT_EQ(value, (home / "config").string());
  value = "unchanged";
  EXPECT_FALSE(RegistryReadString(RegistryRoot::CurrentUser, "Software\\Other\\Value", value));
  EXPECT_FALSE(RegistryReadString(RegistryRoot::LocalMachine,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\AppData",
                                  value));
  EXPECT_FALSE(RegistryReadString(RegistryRoot::CurrentUser, "NoBackslash", value));
  EXPECT_EQ(value, "unchanged");
}
