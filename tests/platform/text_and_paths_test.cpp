#include <algorithm>

#include "platform/paths.h"
#include "platform/text.h"
#include "scratch_home.h"

TEST(Text, EveryByteSurvivesTheRoundTripThroughUtf8) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  bool valid = false;
  EXPECT_EQ(Cp1252FromUtf8(Utf8FromCp1252(all), &valid), all);
  EXPECT_TRUE(valid);
}

TEST(Text, ConvertsTheCodePageAndDropsWhatItLacks) {
  EXPECT_EQ(Utf8FromCp1252("Jo\xE3o \x80"), "João €");
  EXPECT_EQ(Cp1252FromUtf8("ação – 日本"), "a\xE7\xE3o \x96 ");
  bool valid = true;
  EXPECT_EQ(Cp1252FromUtf8("a\xFF" "b", &valid), "ab");
  EXPECT_FALSE(valid);
}

TEST(Text, NamedConversionKeepsEveryCharacterAndEveryByte) {
  const struct {
    std::string utf8, cp1252;
  } cases[] = {
      {"a\xC3\xA7\xC3\xA3o \xE2\x80\x93 \xE2\x82\xAC", "a\xE7\xE3o \x96 \x80"},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "L\xF3" "dz"},  // Latin Extended-A: the base letter
      {"\xE6\x97\xA5\xE6\x9C\xAC!", "[s\xEDmbolo]!"},   // a run of symbols named once
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F \xE6\x97\xA5",
       "[emoji] [s\xEDmbolo]"},
      {"\xE6\x97\xA5\xF0\x9F\x98\x80", "[s\xEDmbolo][emoji]"},
      {"a\xFF" "b\xE3", "a\xFF" "b\xE3"},  // bytes of no sequence are taken as they are
  };
  for (const auto& c : cases) EXPECT_EQ(Cp1252FromUtf8Named(c.utf8), c.cp1252) << c.utf8;
  bool valid = true;
  Cp1252FromUtf8Named("a\xFF", &valid);
  EXPECT_FALSE(valid);
  Cp1252FromUtf8Named("\xF0\x9F\x98\x80", &valid);
  EXPECT_TRUE(valid);
}

using Paths = ScratchHome;

TEST_F(Paths, DriveAndBackslashPathsAreRootedInTheDataRoot) {
  std::string root = (home / "root").string();
  struct Case {
    const char* given;
    std::string expected;
  } cases[] = {
      {"c:\\kalimu\\som\\letras", root + "/kalimu/som/letras"},
      {"D:/kalimu/folimos", root + "/kalimu/folimos"},
      {"\\kalimu\\x.txt", root + "/kalimu/x.txt"},
      {"/tmp/plain", "/tmp/plain"},
      {"sub\\file.CPR", (home / "sub/file.CPR").string()},
      {"Jo\xE3o em 05-01-2026 - 09.05.REC", (home / "João em 05-01-2026 - 09.05.REC").string()},
  };
  for (const Case& c : cases) EXPECT_EQ(NativePath(c.given), c.expected) << c.given;
}

TEST_F(Paths, ExistingNamesAreFoundWhateverTheirCase) {
  writeFile(home / "root/kalimu/Som/Letras/_65.WAV", "x");
  EXPECT_EQ(NativeReadPath("c:\\kalimu\\som\\letras\\_65.wav"),
            (home / "root/kalimu/Som/Letras/_65.WAV").string());
  EXPECT_TRUE(FileExists("c:\\KALIMU\\SOM\\LETRAS\\_65.wav"));
  EXPECT_TRUE(DirectoryExists("c:\\kalimu\\som"));
  // Writing reuses the existing spelling instead of making a second folder.
  EXPECT_EQ(NativePath("c:\\kalimu\\som\\novo.wav"), (home / "root/kalimu/Som/novo.wav").string());
}

TEST_F(Paths, ReadingFallsBackToTheInstalledDataButWritingNever) {
  std::string marker = "fallback-" + std::to_string(::getpid());
  std::filesystem::path installed = std::filesystem::path(InstalledDataRoot()) / marker / "a.wav";
  writeFile(installed, "installed");
  EXPECT_EQ(NativeReadPath("c:\\" + marker + "\\A.WAV"), installed.string());
  EXPECT_EQ(NativePath("c:\\" + marker + "\\a.wav"), (home / "root" / marker / "a.wav").string());
  writeFile(home / "root" / marker / "a.wav", "user");
  EXPECT_EQ(NativeReadPath("c:\\" + marker + "\\a.wav"), (home / "root" / marker / "a.wav").string());
  std::filesystem::remove_all(std::filesystem::path(InstalledDataRoot()) / marker);
}

TEST_F(Paths, ListingMatchesPatternsIgnoringCaseAndDecodesNames) {
  writeFile(home / "box/x.cpr", "");
  writeFile(home / "box/y.CPR", "");
  writeFile(home / "box/z.env", "");
  writeFile(home / "box/João.cpr", "");
  writeFile(home / "box/raw\xE9.cpr", "");  // not UTF-8: read byte for byte
  ASSERT_TRUE(ChangeDirectory("box"));
  std::vector<std::string> names = ListFiles("*.CPR");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Jo\xE3o.cpr", "raw\xE9.cpr", "x.cpr", "y.CPR"}));
  EXPECT_EQ(ListFiles("..\\box\\?.env"), std::vector<std::string>{"z.env"});
  EXPECT_FALSE(ChangeDirectory("c:\\missing"));
}

TEST(Wildcards, MatchLikeTheDirectoryListing) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {{"*.CPR", "a.cpr", true}, {"*.CPR", "a.cprx", false}, {"*", "", true},
               {"a?c", "abc", true},     {"a?c", "ac", false},        {"*x*y", "axxby", true},
               {"*.*", "noext", false},  {"\xC9*", "\xE9t", true}};
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}
