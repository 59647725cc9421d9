#include "store/message_dir.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "mail/account.h"
#include "mail/pop3.h"
#include "mail/smtp.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "store/received_mail.h"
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

TEST_F(MessageDirTest, NamesFromOutsideTextKeepTheirShapeAndLoseWhatLeadsOut) {
  const struct {
    std::string text, stem;
  } cases[] = {{"Maria em 05-01-2026 - 09.05", "Maria em 05-01-2026 - 09.05"},
               {"Jo\xE3o \x80", "Jo\xE3o \x80"},
               {"../../etc/passwd", "_.-..-etc-passwd"},
               {"a\\b/c", "a-b-c"},
               {"/abs/evil", "-abs-evil"},
               {"\\\\server\\share", "--server-share"},
               {"x:evil", "x.evil"},
               {"c:\\windows", "c.-windows"},
               {"..", "_"},
               {".", "_"},
               {".hidden", "_hidden"},
               {"", "_"},
               {"   ", "_"},
               {"fim. . ", "fim"},
               {std::string("tab\there\x7F\r\n\0z", 13), "tab_here____z"},
               {"\x81\x8D\x8F\x90\x9D", "_____"},  // unassigned in the code page
               {"<a>|b?*\"", "_a__b___"},
               {"CON", "_CON"},
               {"nul.txt", "_nul.txt"},
               {"com1 .x", "_com1 .x"},
               {"Lpt9", "_Lpt9"},
               {"CONSOLE", "CONSOLE"},
               {"COM10", "COM10"}};
  for (const auto& c : cases) EXPECT_EQ(SafeFileStem(c.text), c.stem) << c.text;

  for (const std::string& text : {std::string(1000, '\x80'), std::string(300000, 'a'),
                                  std::string(300000, '.') + "a"}) {
    const std::string stem = SafeFileStem(text);  // the euro sign: 3 bytes in UTF-8
    EXPECT_FALSE(stem.empty());
    EXPECT_LE(Utf8FromCp1252(stem + " (99999).CPR.ENV").size(), 255u);
  }
  EXPECT_EQ(SafeFileStem(std::string(300000, 'a')), std::string(200, 'a'));
}

// Every way outside text becomes a file name (the destination of a message composed or of a
// reply, the subject of a received one) with hostile text: the file is made, and in the folder.
TEST_F(MessageDirTest, FilesNamedFromHostileTextLandInTheFolder) {
  const std::string hostile[] = {"../x",   "../../../../../../tmp/evil", "x:evil", "c:\\evil", "/abs/evil",
                                 "\\evil", "\\\\server\\share\\evil",    "..",     ".",        "",
                                 std::string("a\0b", 3), "\r\nRCPT TO:<b@c>\x1B", "CON", "nul.txt",
                                 "fim...", "fim   ", std::string(300000, 'a'), std::string(300000, '/')};
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(EnterMessageDirectory(AccountSettings().messageDir));
  const auto everyFile = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
      if (!entry.is_directory()) found.push_back(entry.path());
    }
    return found;
  };
  const auto outsideBefore = everyFile().size();
  Account account;
  account.userName = "Eu";
  account.userAddress = "eu@example.org";
  std::size_t made = 0;
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::string pending = ComposeMessageFile("", "", text, account);
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(std::filesystem::path(NativePath(pending)).parent_path(), folder);
    EXPECT_TRUE(std::filesystem::is_regular_file(NativePath(pending)));

    IncomingMessage message;
    std::string stored;
    ASSERT_TRUE(ReceivedMailBegin(message, ReceivedFileName("Folimo de " + text)));
    ASSERT_TRUE(ReceivedMailAddPiece(message, "Message-ID: <" + std::to_string(made) + "@x.test>", true, true));
    ASSERT_TRUE(ReceivedMailAddPiece(message, ".", true, true));
    ReceivedIndex index;
    ASSERT_EQ(ReceivedMailStore(index, message, stored), ReceivedStore::Stored);
    EXPECT_EQ(std::filesystem::path(NativePath(stored)).parent_path(), folder);
    made += 2;
  }
  // Nothing anywhere else in the home, and all of it in the folder itself.
  std::size_t inFolder = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) inFolder += entry.is_regular_file();
  EXPECT_EQ(inFolder, made);
  EXPECT_EQ(everyFile().size(), outsideBefore + made);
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

// One stem many times: each name is free when given, the numbers go on from the last one given
// while that one is there (else from after the names taken in a row), and a name taken behind the
// store's back is passed over.
TEST_F(MessageDirTest, NumberedNamesGoOnFromTheLastOneGivenAndPassOverNamesTakenSince) {
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(EnterMessageDirectory(AccountSettings().messageDir));
  const auto take = [&] {
    const std::string stem = FreeFileStem("Maria", {UnreadExtension, ReadExtension});
    touch(stem + ".REC");
    return stem;
  };
  EXPECT_EQ(take(), "Maria");
  for (int number = 2; number <= 50; ++number) EXPECT_EQ(take(), "Maria (" + std::to_string(number) + ")");
  touch("maria (51).lid");  // another spelling of the next name
  touch("Maria (52).REC");
  EXPECT_EQ(take(), "Maria (53)");
  std::filesystem::remove(folder / "Maria (7).REC");  // an older one removed: not used again
  EXPECT_EQ(take(), "Maria (54)");
  std::filesystem::remove(folder / "Maria (54).REC");  // the last one given removed: counted afresh
  EXPECT_EQ(take(), "Maria (54)");
  std::filesystem::remove(folder / "Maria.REC");
  EXPECT_EQ(take(), "Maria");
}

}  // namespace
