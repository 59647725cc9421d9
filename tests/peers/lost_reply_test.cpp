// A reply lost after the final dot, against a hostile SMTP server that takes the whole message and
// then says nothing (or hangs up), the real SMTP server for the retry and the real Dovecot POP3
// server for our own monitor: the message stays pending, the retry sends it with the same
// Message-ID, and the monitor that fetches both copies stores one.

#include <fstream>

#include "mail/channel.h"
#include "mail/pop3.h"
#include "mail/smtp.h"
#include "peer_support.h"
#include "platform/audio_out.h"
#include "platform/tempfile.h"
#include "shell/program.h"
#include "shell/send.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"

namespace {

namespace fs = std::filesystem;

class LostReplyTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    AudioOutUseInstant(true);
    writeSendingAccount();
    dovecot = home / "dovecot";
    ASSERT_TRUE(StartDovecotPeer(pop3, dovecot, home / "pop3.port", "pop-segredo"));
  }
  void TearDown() override {
    SpeechDone();
    PeerTest::TearDown();
  }

  // Takes everything up to the final dot and then never answers it, or hangs up.
  void startHostile(bool hangsUp) {
    std::vector<ScriptRule> rules = {
        {"HELO", "250 ok\r\n"}, {"MAIL", "250 ok\r\n"}, {"RCPT", "250 ok\r\n"}, {"DATA", "354 go\r\n"}};
    if (hangsUp) rules.push_back({".$", "", true});
    ASSERT_TRUE(StartScriptedPeer(hostile, home / "hostile", "220 hi\r\n", rules));
    useSmtpPort(hostile.port());
  }
  void startRealServer() {
    ASSERT_TRUE(smtp.start("smtp_peer.py", {"--dir", delivered().string()}, home / "smtp.port"));
    useSmtpPort(smtp.port());
  }
  void useSmtpPort(int port) {
    AccountSettings().smtpPort = port;
    WriteSetting("FOLIMO", "PORTASMTP", std::to_string(port));
  }
  // A run of the program that ends at once: the start, then the finish with its retry. The
  // finish stops the sockets service; the test's own mailbox passes then start it again.
  static void runProgramEnd() {
    startProgramInTest();
    EXPECT_EQ(RunFlow([] { ProgramFinish(); }, 120), 0);
    EXPECT_TRUE(NetStartup());
  }

  // The copies the hostile server took, each as it would pass it on: the lines between DATA and
  // the final dot with their added leading dots undone, under the Received line a relay adds.
  std::vector<std::string> hostileCopies() const {
    std::vector<std::string> copies;
    std::string* copy = nullptr;
    for (const std::string& line : ScriptedPeerLog(home / "hostile")) {
      if (line == "DATA") {
        copy = &copies.emplace_back("Received: from ZORP by hostile.test; 1 Jan 2027 10:00:00 +0000\r\n");
      } else if (copy != nullptr && line == ".") {
        copy = nullptr;
      } else if (copy != nullptr) {
        *copy += (line.starts_with('.') ? line.substr(1) : line) + "\r\n";
      }
    }
    return copies;
  }
  // The Message-ID as an independent reader (Python's email package) finds it.
  std::string messageIdOf(const std::string& message) const {
    writeFile(home / "copy.eml", message);
    EXPECT_EQ(RunPeerScript("parse_message.py", {(home / "copy.eml").string(), (home / "parsed").string()}), 0);
    const std::string headers = readFile(home / "parsed" / "headers");
    const std::size_t at = headers.find("message_id=") + 11;
    return headers.substr(at, headers.find('\n', at) - at);
  }
  void deliverToMailbox(const std::string& message) {
    writeFile(home / "incoming.eml", message);
    ASSERT_EQ(RunPeerScript("pop3_peer.py", {"deliver", "--dir", dovecot.string(), (home / "incoming.eml").string()}), 0);
  }
  int mailboxCount() const { return static_cast<int>(DovecotMailbox(dovecot).size()); }
  // The account of the mailbox is set here: a run of the program reads its own from the settings.
  // Answers how many messages the pass announced as stored.
  int mailboxPass() const {
    AccountSettings().login = "joao";
    AccountSettings().password = "pop-segredo";
    AccountSettings().popHost = "localhost";
    AccountSettings().popPort = pop3.port();
    EXPECT_TRUE(EnterMessageDirectory(AccountSettings().messageDir));
    EXPECT_TRUE(PopConnect(AccountSettings()));
    EXPECT_TRUE(PopLogin(AccountSettings()));
    int announced = 0;
    ScanMailbox([&] { ++announced; });
    PopQuit();
    return announced;
  }
  std::vector<std::string> filesEndingWith(std::string_view suffix) const {
    std::vector<std::string> found;
    for (const std::string& name : messageFiles()) {
      if (name.ends_with(suffix)) found.push_back(name);
    }
    return found;
  }

  PeerProcess hostile, smtp, pop3;
  fs::path dovecot;
};

TEST_F(LostReplyTest, ReplyLostAfterTheDotIsRetriedWithTheSameMessageIdAndStoredOnceByTheMonitor) {
  for (bool hangsUp : {true, false}) {
    SCOPED_TRACE(hangsUp ? "the server hangs up after the dot" : "the server is silent after the dot");
    for (const auto& entry : fs::directory_iterator(messageFolder())) fs::remove(entry.path());
    fs::remove_all(delivered());
    startHostile(hangsUp);
    const std::string note = MakeTempName("txt");
    std::ofstream(note, std::ios::binary) << "Ol\xE1 Maria\r\n";
    KeysOnDemand({[] { TypeText("s"); }, [] { PressKey(SDLK_RETURN); }});
    bool sent = true;
    EXPECT_EQ(RunFlow([&] { sent = SendMessage(note, "", "Maria <maria@example.test>"); }, 120), FlowReturned);
    EXPECT_FALSE(sent) << "reported sent without the server's 250";
    ASSERT_EQ(filesEndingWith(".CPR").size(), 1u);
    hostile.stop();

    startRealServer();
    runProgramEnd();
    smtp.stop();
    EXPECT_TRUE(filesEndingWith(".CPR").empty());
    EXPECT_EQ(filesEndingWith(".CPR.ENV").size(), 1u);

    const std::vector<std::string> first = hostileCopies(), second = deliveredMessages();
    ASSERT_EQ(first.size(), 1u) << "the hostile server took the whole message";
    ASSERT_EQ(second.size(), 1u);
    const std::string id = messageIdOf(first[0]);
    EXPECT_TRUE(id.starts_with('<') && id.ends_with("@example.test>")) << id;
    EXPECT_EQ(messageIdOf(second[0]), id) << "the recipient cannot tell the copies for one message";
    EXPECT_NE(first[0], second[0]);

    // Both copies reach the mailbox; the monitor keeps and announces the first and deletes both.
    deliverToMailbox(first[0]);
    deliverToMailbox(second[0]);
    EXPECT_EQ(mailboxPass(), 1);
    const std::vector<std::string> stored = filesEndingWith(".REC");
    ASSERT_EQ(stored.size(), 1u) << "stored twice";
    EXPECT_TRUE(readFile(messageFolder() / stored[0]) == first[0] + ".\r\n");
    EXPECT_EQ(mailboxCount(), 0);
  }
}

// A pending file written by an earlier version, without a Message-ID, gets one at its first
// retry, saved in the file before the message goes out, and sends that same one on every try.
TEST_F(LostReplyTest, OldPendingFileGetsAMessageIdAtItsFirstRetryAndKeepsIt) {
  const std::string pending = ComposeMessageFile("", "", "Maria <maria@example.test>", AccountSettings());
  ASSERT_FALSE(pending.empty());
  std::string old = readFile(messageFolder() / pending);
  const std::size_t line = old.find("Message-ID: ");
  ASSERT_NE(line, std::string::npos);
  old.erase(line, old.find("\r\n", line) + 2 - line);
  writeFile(messageFolder() / pending, old);

  startHostile(true);
  runProgramEnd();
  const std::string given = readFile(messageFolder() / pending);
  const std::size_t data = given.find("DATA\r\n") + 6;
  ASSERT_TRUE(given.substr(data).starts_with("Message-ID: <")) << given.substr(0, 300);
  const std::size_t end = given.find("\r\n", data) + 2;
  const std::string idLine = given.substr(data, end - data);
  EXPECT_TRUE(given.substr(0, data) + given.substr(end) == old) << "nothing else of the file changed";
  const std::string id = idLine.substr(12, idLine.size() - 14);
  EXPECT_TRUE(id.ends_with("@example.test>")) << id;

  runProgramEnd();
  EXPECT_TRUE(readFile(messageFolder() / pending) == given) << "the second try changed the file";
  hostile.stop();
  const std::vector<std::string> tries = hostileCopies();
  ASSERT_EQ(tries.size(), 2u);
  for (const std::string& copy : tries) EXPECT_EQ(messageIdOf(copy), id);

  startRealServer();
  runProgramEnd();
  const std::vector<std::string> sent = deliveredMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(messageIdOf(sent[0]), id);
  EXPECT_EQ(messageFiles(), std::vector<std::string>{pending + ".ENV"});
}

}  // namespace
