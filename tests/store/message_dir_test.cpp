#include "store/message_dir.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "support/flow.h"

namespace {

class MessageDirTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    home = Home();
    previous = std::filesystem::current_path();
    AccountSettings().messageDir = "c:\\kalimu\\folimos";
    folder = home / "root" / "kalimu" / "folimos";
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    FlowTest::TearDown();
  }
  void touch(const std::string& name) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name) << "x";
  }
  std::filesystem::path home, previous, folder;
};

TEST_F(MessageDirTest, MissingOrUnsetDirectoryCannotBeEntered) {
  EXPECT_FALSE(EnterMessageDirectory(AccountSettings().messageDir));
  AccountSettings().messageDir.clear();
  EXPECT_FALSE(EnterMessageDirectory(AccountSettings().messageDir));
}

TEST_F(MessageDirTest, CountsNormalFilesOfEachKind) {
  for (const char* name : {"a.REC", "b.rec", "c.CPR", "d.LID", "e.LID", "f.LID", "g.ENV",
                           "h.ENV", "i.ENV", "j.CPR.ENV", "som.mp3"}) {
    touch(name);
  }
  touch(".k.REC.part");                            // a message still being received
  std::filesystem::create_directories(folder / "sub.REC");  // folders are never counted
  ASSERT_TRUE(EnterMessageDirectory(AccountSettings().messageDir));
  EXPECT_EQ(CountFiles(UnreadExtension), 2);
  EXPECT_EQ(CountFiles(PendingExtension), 1);
  EXPECT_EQ(CountFiles(ReadExtension), 3);
  EXPECT_EQ(CountFiles(SentExtension), 4);
  EXPECT_EQ(CountFiles("*"), 11);
}

TEST_F(MessageDirTest, EmptyDirectoryCountsNothing) {
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(EnterMessageDirectory(AccountSettings().messageDir));
  for (std::string_view kind : {UnreadExtension, PendingExtension, ReadExtension, SentExtension,
                                std::string_view("*")}) {
    EXPECT_EQ(CountFiles(kind), 0) << kind;
  }
}

TEST_F(MessageDirTest, NamesFromOutsideTextStayInsideTheDirectory) {
  const struct {
    std::string text, stem;
  } cases[] = {{"Maria em 05-01-2026 - 09.05", "Maria em 05-01-2026 - 09.05"},
               {"../../etc/passwd", "_.-..-etc-passwd"},
               {"a\\b/c", "a-b-c"},
               {"..", "_."},
               {".hidden", "_hidden"},
               {"", "_"},
               {std::string("tab\there\x7F\r\n\0z", 13), "tab_here____z"},
               {"Jo\xE3o", "Jo\xE3o"}};
  for (const auto& c : cases) EXPECT_EQ(SafeFileStem(c.text), c.stem) << c.text;

  std::string longName = SafeFileStem(std::string(1000, '\x80'));  // the euro sign: 3 bytes
  EXPECT_FALSE(longName.empty());
  EXPECT_LE(Utf8FromCp1252(longName + " (99).CPR.ENV").size(), 255u);
}

TEST_F(MessageDirTest, FreeStemAvoidsEveryFileOfTheSameShape) {
  touch("Maria.CPR");
  touch("Maria (2).ENV");
  touch("Outra.LID");
  ASSERT_TRUE(EnterMessageDirectory(AccountSettings().messageDir));
  EXPECT_EQ(FreeFileStem("Maria", {PendingExtension, SentExtension}), "Maria (3)");
  EXPECT_EQ(FreeFileStem("Maria", {UnreadExtension, ReadExtension}), "Maria");
  EXPECT_EQ(FreeFileStem("Outra", {UnreadExtension, ReadExtension}), "Outra (2)");
}

TEST_F(MessageDirTest, CreatedMessageDirectoryIsItsOwnersAloneAndAnExistingOneStaysAsItWas) {
  namespace fs = std::filesystem;
  const mode_t previousMask = ::umask(0);
  const bool created = CreateMessageDirectory(AccountSettings().messageDir + "\\");
  ::umask(previousMask);
  ASSERT_TRUE(created);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  const fs::path shared = home / "root" / "partilhada";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(CreateMessageDirectory("c:\\partilhada"));
  EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace
