#include "store/sent_journal.h"

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "store/message_dir.h"
#include "message_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

class SentJournalTest : public MessageFolderTest {
 protected:
  fs::path journal() const { return fs::path(Home()) / "config" / "Tecora" / "sent.journal"; }
};

std::string pendingFile(const std::string& messageId, const std::string& body) {
  return "MAIL FROM:<joao@example.test>\r\nRCPT TO:<ana@example.test>\r\nDATA\r\n" +
         (messageId.empty() ? std::string() : "Message-ID: " + messageId + "\r\n") + "Subject: x\r\n\r\n" + body;
}

// A delivery whose mark failed is held by each of its keys: the digest of the file and its
// Message-ID, so that the same message is not sent again from a file whose bytes differ.
TEST_F(SentJournalTest, ADeliveryIsHeldByItsDigestAndByItsMessageIdUntilItsFileIsMarked) {
  put("a.CPR", pendingFile("<1.ab@example.test>", "Ol\xE1\r\n"));
  fs::create_directories(folder / "a.CPR.ENV" / "inside");  // the sent name is taken
  EXPECT_EQ(SentJournalMarkSent("a.CPR", "a.CPR.ENV"), SentMark::Unmarked);

  const struct {
    const char* name;
    std::string content;
    bool held;
  } cases[] = {{"the same message in another file, other bytes", pendingFile("<1.ab@example.test>", "Outra\r\n"), true},
               {"the same bytes without a Message-ID", pendingFile("", "Ol\xE1\r\n"), false},
               {"a Message-ID differing in case", pendingFile("<1.AB@example.test>", "Ol\xE1\r\n"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("b.CPR", c.content);
    EXPECT_EQ(SentJournalHolds("b.CPR"), c.held);
  }
  EXPECT_TRUE(SentJournalHolds("a.CPR"));
  // It names what the user sent: the user's alone.
  EXPECT_EQ(fs::status(journal()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  put("c.CPR", pendingFile("", "sem id\r\n"));
  fs::create_directories(folder / "c.CPR.ENV" / "inside");
  EXPECT_EQ(SentJournalMarkSent("c.CPR", "c.CPR.ENV"), SentMark::Unmarked);
  fs::remove("b.CPR");
  put("b.CPR", pendingFile("", "sem id\r\n"));
  EXPECT_TRUE(SentJournalHolds("b.CPR")) << "a file without a Message-ID is held by its bytes";

  fs::remove_all(folder / "a.CPR.ENV");
  fs::remove_all(folder / "c.CPR.ENV");
  fs::remove(folder / "b.CPR");
  EXPECT_EQ(SentJournalMarkSent("a.CPR", "a.CPR.ENV"), SentMark::Marked);
  EXPECT_EQ(SentJournalMarkSent("c.CPR", "c.CPR.ENV"), SentMark::Marked);
  EXPECT_FALSE(fs::exists(journal())) << "a record outlived its mark";
}

}  // namespace
