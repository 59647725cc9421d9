#include "store/received_mail.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "shell/settings.h"
#include "store/message_dir.h"
#include "message_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

class ReceivedMailTest : public MessageFolderTest {
 protected:
  // The message as a mailbox hands it over: line by line, without the line ends.
  static ReceivedStore receive(ReceivedIndex& index, const std::string& stem, const std::string& text,
                               std::string& name) {
    IncomingMessage message;
    EXPECT_TRUE(ReceivedMailBegin(message, stem));
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find("\r\n", start);
      EXPECT_TRUE(ReceivedMailAddPiece(message, std::string_view(text).substr(start, end - start), true, true));
      start = end + 2;
    }
    return ReceivedMailStore(index, message, name);
  }
  std::string contentOf(const std::string& name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ReceivedMailTest, AMessageTheFolderHoldsByItsMessageIdOrItsBytesIsNotStoredAgain) {
  const std::string body = "\r\nOl\xE1\r\n.\r\n";
  const struct {
    const char* name;
    const char* heldName;
    std::string held, incoming;
    bool same;
  } cases[] = {
      {"same Message-ID, other bytes", "m.REC", "Received: by a\r\nMessage-ID: <1.ab@x.test>\r\n" + body,
       "Received: by b\r\nMessage-ID: <1.ab@x.test>\r\n" + body, true},
      {"same Message-ID in a message already read", "outro.LID", "Message-ID: <1.ab@x.test>\r\n" + body,
       "Message-ID: <1.ab@x.test>\r\nX-Other: 1\r\n" + body, true},
      {"no Message-ID, same bytes under another name", "outro.LID", "Subject: a\r\n" + body,
       "Subject: a\r\n" + body, true},
      {"no Message-ID, other bytes of the same size", "m.REC", "Subject: a\r\n" + body, "Subject: b\r\n" + body,
       false},
      {"Message-ID differing only in case", "m.REC", "Message-ID: <1.AB@x.test>\r\n" + body,
       "Message-ID: <1.ab@x.test>\r\n" + body, false},
      {"other Message-ID, same body", "m.REC", "Message-ID: <1.ab@x.test>\r\n" + body,
       "Message-ID: <2.ab@x.test>\r\n" + body, false},
      {"blanks around the Message-ID", "m.REC", "Message-ID: \t <1.ab@x.test>  \r\n" + body,
       "Message-ID: <1.ab@x.test>\r\nX: y\r\n" + body, true},
      {"field name in another case, folded", "m.REC", "message-id:\r\n\t<1.ab@x.test>\r\n" + body,
       "MESSAGE-ID: <1.ab@x.test>\r\n" + body, true},
      {"the first Message-ID field counts", "m.REC", "Message-ID: <1.ab@x.test>\r\n" + body,
       "Message-ID: <1.ab@x.test>\r\nMessage-ID: <2.ab@x.test>\r\n" + body, true},
      {"a Message-ID line in the body is no Message-ID", "m.REC",
       "Subject: a\r\n\r\nMessage-ID: <1.ab@x.test>\r\n.\r\n", "Subject: b\r\n\r\nMessage-ID: <1.ab@x.test>\r\n.\r\n",
       false},
      {"held one without Message-ID, incoming with one", "m.REC", "Subject: a\r\n" + body,
       "Message-ID: <1.ab@x.test>\r\nSubject: a\r\n" + body, false},
      {"a Message-ID longer than a header line is none", "m.REC",
       "Message-ID: <" + std::string(1000, 'a') + "@x.test>\r\nX: 1\r\n" + body,
       "Message-ID: <" + std::string(1000, 'a') + "@x.test>\r\nX: 2\r\n" + body, false},
      {"sent messages are not received mail", "m.ENV", "Message-ID: <1.ab@x.test>\r\n" + body,
       "Message-ID: <1.ab@x.test>\r\n" + body, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    put(c.heldName, c.held);
    ReceivedIndex index;
    std::string name;
    const ReceivedStore stored = receive(index, "m", c.incoming, name);
    if (c.same) {
      EXPECT_EQ(stored, ReceivedStore::AlreadyHeld);
      EXPECT_EQ(name, c.heldName);
      EXPECT_EQ(files(), std::vector<std::string>{c.heldName}) << "stored twice, or a draft left";
    } else {
      const std::string expected = c.heldName == std::string("m.REC") ? "m (2).REC" : "m.REC";
      EXPECT_EQ(stored, ReceivedStore::Stored);
      EXPECT_EQ(name, expected);
      EXPECT_EQ(files().size(), 2u);
      EXPECT_EQ(contentOf(expected), c.incoming);
      EXPECT_EQ(fs::status(folder / expected).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(contentOf(c.heldName), c.held);
  }
}

// The index made at the first message of a pass also learns what the pass stores: a second copy
// later in the same pass is known, and one that differs is kept beside the first.
TEST_F(ReceivedMailTest, CopiesWithinOnePassAreStoredOnce) {
  ReceivedIndex index;
  std::string first, second, third, fourth;
  EXPECT_EQ(receive(index, "m", "Message-ID: <1@x.test>\r\nReceived: a\r\n\r\nx\r\n.\r\n", first),
            ReceivedStore::Stored);
  EXPECT_EQ(receive(index, "m", "Message-ID: <1@x.test>\r\nReceived: b\r\n\r\nx\r\n.\r\n", second),
            ReceivedStore::AlreadyHeld);
  EXPECT_EQ(receive(index, "m", "Subject: sem id\r\n\r\ny\r\n.\r\n", third), ReceivedStore::Stored);
  EXPECT_EQ(receive(index, "m", "Subject: sem id\r\n\r\ny\r\n.\r\n", fourth), ReceivedStore::AlreadyHeld);
  EXPECT_EQ(first, "m.REC");
  EXPECT_EQ(second, "m.REC");
  EXPECT_EQ(third, "m (2).REC");
  EXPECT_EQ(fourth, "m (2).REC");
  EXPECT_EQ(files(), (std::vector<std::string>{"m (2).REC", "m.REC"}));
}

// One index serves pass after pass: each pass sees what others did to the folder in between
// (a file added, one removed), and a file whose content was replaced under a known name no
// longer counts for the message it held: that message is stored, never taken as held and so
// lost when its source deletes it.
TEST_F(ReceivedMailTest, TheIndexKeptFromPassToPassSeesWhatChangedBetweenPasses) {
  const auto text = [](const std::string& id) { return "Message-ID: <" + id + "@x.test>\r\n\r\nx\r\n.\r\n"; };
  put("y.REC", text("3"));
  ReceivedIndex index;
  std::string name;
  ASSERT_EQ(receive(index, "m", text("1"), name), ReceivedStore::Stored);
  EXPECT_EQ(receive(index, "m", text("3"), name), ReceivedStore::AlreadyHeld);

  ReceivedIndexNewPass(index);
  fs::remove(folder / "m.REC");
  put("x.LID", text("2"));
  EXPECT_EQ(receive(index, "m", text("2"), name), ReceivedStore::AlreadyHeld);
  EXPECT_EQ(name, "x.LID");
  EXPECT_EQ(receive(index, "m", text("1"), name), ReceivedStore::Stored) << "its file was removed";
  EXPECT_EQ(receive(index, "m", text("3"), name), ReceivedStore::AlreadyHeld);

  ReceivedIndexNewPass(index);
  put("y.REC", text("4"));
  EXPECT_EQ(receive(index, "n", text("3"), name), ReceivedStore::Stored) << "no file holds it any more";
  EXPECT_EQ(name, "n.REC");
  EXPECT_EQ(contentOf("n.REC"), text("3"));
}

}  // namespace
