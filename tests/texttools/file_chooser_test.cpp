#include "texttools/file_chooser.h"

#include <algorithm>
#include <cstdlib>

#include "console/window.h"
#include "editor_fixture.h"
#include "platform/paths.h"
#include "texttools/file_list.h"

namespace texttools_test {
namespace {

// The names of the current folder's entries under a pattern, in the chooser's order.
std::vector<std::string> Listed(std::string_view pattern, int mask = FileAttrArchive, int sort = SortByName) {
  const ChooserPattern parsed = ParseChooserPattern(pattern);
  std::vector<DirectoryEntry> folder;
  EXPECT_TRUE(ListDirectory(".", folder, ChooserNeedsDetails(mask, sort)));
  std::vector<FileEntry> entries = SelectEntries(folder, parsed.names, mask);
  SortEntries(entries, sort);
  std::vector<std::string> names;
  for (const FileEntry& e : entries) names.push_back(e.entry.name);
  return names;
}

class ChooserTest : public TextToolsTest {
 protected:
  void SetUp() override {
    TextToolsTest::SetUp();
    ASSERT_TRUE(CreateDirectories(Home() + "/lista/sub"));
    ASSERT_TRUE(ChangeDirectory(Home() + "/lista"));
    folder = CurrentDirectory();
  }
  std::string folder;
};

TEST_F(ChooserTest, ASingleVowelMatchesItWithEveryAccentInEitherCase) {
  for (const char* name : {"abc.txt", "Ábaco.txt", "àgua", "ãe.doc", "Âmbar", "äx", "bola", "xa", ".ameixa"})
    WriteFile(W(name), "x");
  std::vector<std::string> listed = Listed("a");
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected;
  for (const char* name : {"abc.txt", "Ábaco.txt", "àgua", "ãe.doc", "Âmbar", "äx"}) expected.push_back(W(name));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected) << "hidden files, other names and the folder are left out";
  EXPECT_EQ(Listed("b|x"), (std::vector<std::string>{"bola", "xa"}));
  EXPECT_EQ(Listed("*.*").size(), 8u) << "names without an extension are listed too";
  EXPECT_EQ(Listed("*.*", FileAttrDirectory), (std::vector<std::string>{"sub"}));
  EXPECT_EQ(Listed("*.*", FileAttrHidden), (std::vector<std::string>{".ameixa"}));
}

TEST_F(ChooserTest, SortKinds) {
  EXPECT_EQ(NameSortKey("2x"), "000000000000002X");
  struct Made {
    const char* name;
    std::size_t size;
    std::int64_t age;  // seconds before now
  };
  for (const Made& m : {Made{"10x", 30, 1}, Made{"2x", 10, 3}, Made{"b", 20, 2}, Made{"a.zip", 5, 5}, Made{"c.doc", 40, 4}}) {
    WriteFile(m.name, std::string(m.size, 'x'));
    const std::string touch = "touch -d '-" + std::to_string(m.age) + " hours' " + NativePath(m.name);
    ASSERT_EQ(std::system(touch.c_str()), 0);
  }
  EXPECT_EQ(Listed("*"), (std::vector<std::string>{"2x", "10x", "a.zip", "b", "c.doc"}));
  EXPECT_EQ(Listed("*", FileAttrArchive, SortByExtension), (std::vector<std::string>{"2x", "10x", "b", "c.doc", "a.zip"}));
  EXPECT_EQ(Listed("*", FileAttrArchive, SortBySize), (std::vector<std::string>{"a.zip", "2x", "b", "10x", "c.doc"}));
  EXPECT_EQ(Listed("*", FileAttrArchive, SortByTime), (std::vector<std::string>{"a.zip", "c.doc", "2x", "b", "10x"}));
}

TEST_F(ChooserTest, PrefixAndContainsSearchesFoldAccents) {
  for (const char* name : {"Bola.txt", "casa.txt", "Ação.txt", "nação.txt"}) WriteFile(W(name), "x");
  // The search starts after the current entry: from before the first one it reaches them all.
  Press({Ext(Up), Ext(F5)});
  Type("aca");
  Press({Ch(13)});
  AtKeyWait([] { EXPECT_EQ(Count(Said(), "key:_ACHEI"), 1); });
  Press({Ext(F5)});
  Type("zz");
  Press({Ch(13)});
  AtKeyWait([] { EXPECT_EQ(Count(Said(), "key:_NAOACH"), 1); });
  Press({Ext(HomeKey), Shifted(F5)});  // contains: "ao" is in "nação" after "Ação"
  Type("ao");
  Press({Ch(13), Ch(13)});
  EXPECT_EQ(FileChooser(1, 1, 40, 10, "*.*", FileAttrArchive, SortByName), W("nação.txt"));
  EXPECT_EQ(Count(Said(), "key:_BUSCAR"), 3);

  // The search text stays for the next call: Shift+Ctrl+F5 repeats the contains search.
  Press({Shifted(CtrlF5), Ch(13)});
  EXPECT_EQ(FileChooser(1, 1, 40, 10, "*.*", FileAttrArchive, SortByName), W("nação.txt"));
}

TEST_F(ChooserTest, EndingKeysAndTheCurrentFolderAlwaysComesBack) {
  WriteFile("um.txt", "x");
  WriteFile("sub/dois.txt", "x");
  struct Case {
    const char* name;
    std::string pattern;
    std::vector<Key> keys;
    std::string expected;
  };
  const Case cases[] = {
      {"Enter chooses the current entry", "*.*", {Ch(13)}, "um.txt"},
      {"Enter past the last entry gives nothing", "*.*", {Ext(Down), Ch(13)}, ""},
      {"Up before the first and Down back into the list", "*.*", {Ext(Up), Ext(Down), Ch(13)}, "um.txt"},
      {"Esc gives nothing", "*.*", {Ch(27)}, ""},
      {"Tab", "*.*", {Ch(9)}, "@TAB@"},
      {"a name from another folder comes with its folder", "sub\\*.*", {Ch(13)}, "sub\\dois.txt"},
      {"a folder that cannot be entered", "falta\\*.*", {}, ""},
      {"no matching entry", "zz", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillScreen();
    const Cells before = Snapshot();
    for (const Key& key : c.keys) Press({key});
    EXPECT_EQ(FileChooser(5, 3, 30, 8, c.pattern, FileAttrArchive, SortByName), c.expected);
    EXPECT_EQ(CurrentDirectory(), folder);
    EXPECT_TRUE(ChangedOutside(before, 1, 1, 0, 0).empty()) << "the screen is restored";
  }
}

TEST_F(ChooserTest, AOneRowChooserOnTheLastRowHasNoPrefixAndSparesTheLastCell) {
  WriteFile("nome.txt", "x");
  FillScreen();
  const Cells before = Snapshot();
  AtKeyWait([&] {
    EXPECT_EQ(Row(25).substr(0, 9), "nome.txt ");
    EXPECT_EQ(Row(25)[78], ' ');
    EXPECT_TRUE(ChangedOutside(before, 1, 25, 79, 25).empty());
  });
  Press({Ch(27)});
  EXPECT_EQ(FileChooser(1, 25, 80, 25, "*.*", FileAttrArchive, SortByName), "");
}

TEST_F(ChooserTest, MarksAreShownAndSpelledNamesOnLeftAndRight) {
  for (const char* name : {"a1", "a2", "a3"}) WriteFile(name, "x");
  AtKeyWait([] { EXPECT_EQ(Row(3).substr(4, 4), " a1 ") << "rows of several lines start with a blank"; });
  Press({Shifted(Down), Ext(Down)});
  AtKeyWait([] {
    EXPECT_EQ(ConsoleAttrAt(5, 3), (6 << 4) | 2) << "marked";
    EXPECT_EQ(ConsoleAttrAt(5, 5), (6 << 4) | 14) << "current";
  });
  Press({Ext(Right), Ch(13)});
  EXPECT_EQ(FileChooser(5, 3, 30, 8, "a", FileAttrArchive, SortByName), "a3");
  EXPECT_TRUE(Spelled(Said(), "a3"));
  // Reaching a marked entry is announced with the short tone.
  EXPECT_GE(Count(Said(), "beep"), 1);
}

TEST_F(ChooserTest, AFolderThatDisappearsWhileOpenLeavesTheChooserConsistent) {
  ASSERT_TRUE(CreateDirectories(Home() + "/lista/sub/vai"));
  WriteFile("sub/vai/x.txt", "x");
  const std::string doomed = NativePath(Home() + "/lista/sub/vai");
  AtKeyWait([&] { EXPECT_EQ(std::system(("rm -rf " + doomed).c_str()), 0); });
  Press({Ch(13)});
  EXPECT_EQ(FileChooser(5, 3, 30, 8, "sub/vai/", FileAttrArchive, SortByName), "sub/vai/x.txt");
  EXPECT_EQ(CurrentDirectory(), folder);
}

}  // namespace
}  // namespace texttools_test
