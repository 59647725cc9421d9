// The SMTP sender against a scripted server: what goes on the wire, and the faults a real
// server cannot be made to produce.

#include <fstream>

#include "mail/smtp.h"
#include "mail/trace.h"
#include "peer_support.h"
#include "platform/tempfile.h"
#include "shell/settings.h"

namespace {

class ScriptedSmtpTest : public PeerTest {
 protected:
  ::testing::AssertionResult start(const std::string& greeting, std::vector<ScriptRule> rules) {
    auto started = StartScriptedPeer(peer, home / "script", greeting, rules);
    AccountSettings().smtpPort = started ? peer.port() : 0;
    return started;
  }
  std::vector<std::string> log() const { return ScriptedPeerLog(home / "script"); }
  std::string pendingWithNote(const std::string& note) {
    std::string name = MakeTempName("txt");
    std::ofstream(name, std::ios::binary) << note;
    std::string pending = ComposeMessageFile(name, "", "maria@example.test", AccountSettings());
    std::filesystem::remove(name);
    return pending;
  }
  PeerProcess peer;
};

const std::vector<ScriptRule> acceptingServer = {{"HELO", "250 ok\r\n"},
                                                 {"EHLO", "250-hello\r\n250 AUTH LOGIN\r\n"},
                                                 {"MAIL", "250 ok\r\n"},
                                                 {"RCPT", "250 ok\r\n"},
                                                 {"DATA", "354 go\r\n"},
                                                 {".$", "250 queued\r\n"},
                                                 {"QUIT", "221 bye\r\n", true}};

TEST_F(ScriptedSmtpTest, TwoLineGreetingIsAcceptedAndLinesBeginningWithADotAreDoubled) {
  ASSERT_TRUE(start("220-first line\r\n220 second line\r\n", acceptingServer));
  std::string pending = pendingWithNote("x\r\n.net\r\n..\r\n");
  ASSERT_EQ(SendMessageFile(pending, AccountSettings()), SmtpSendResult::Sent);
  std::vector<std::string> wire = log();
  ASSERT_GE(wire.size(), 6u);
  EXPECT_EQ(wire[0], "HELO ZORP");
  EXPECT_EQ(wire[1], "MAIL FROM:<joao@example.test>");
  EXPECT_EQ(wire[2], "RCPT TO:<maria@example.test>");
  EXPECT_EQ(wire[3], "DATA");
  EXPECT_NE(std::find(wire.begin(), wire.end(), "..net"), wire.end());
  EXPECT_NE(std::find(wire.begin(), wire.end(), "..."), wire.end());
  EXPECT_EQ(wire[wire.size() - 2], ".");
  EXPECT_EQ(wire.back(), "QUIT");
  // The pending file keeps the lines as written.
  std::string file = readFile(messageFolder() / pending);
  EXPECT_NE(file.find("\r\n.net\r\n..\r\n"), std::string::npos);
}

TEST_F(ScriptedSmtpTest, AuthenticationSendsAccountAndPasswordInBase64) {
  ASSERT_TRUE(start("220 hi\r\n", {{"EHLO", "250 ok\r\n"},
                                   {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                                   {"am9hbw==", "334 UGFzc3dvcmQ6\r\n"},
                                   {"c2VncmVkbw==", "235 ok\r\n"},
                                   {"MAIL", "250 ok\r\n"},
                                   {"RCPT", "250 ok\r\n"},
                                   {"DATA", "354 go\r\n"},
                                   {".$", "250 queued\r\n"},
                                   {"QUIT", "221 bye\r\n", true}}));
  AccountSettings().smtpAuth = true;
  AccountSettings().login = "joao";
  AccountSettings().password = "segredo";
  DebugTrace = true;
  ASSERT_EQ(SendMessageFile(ComposeMessageFile("", "", "maria@example.test", AccountSettings()), AccountSettings()), SmtpSendResult::Sent);
  DebugTrace = false;
  std::vector<std::string> wire = log();
  ASSERT_GE(wire.size(), 4u);
  EXPECT_EQ(wire[0], "EHLO ZORP");
  EXPECT_EQ(wire[1], "AUTH LOGIN");
  // The trace shows the account's line but the password's only as ">>>".
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += ScreenLine(row) + "\n";
  EXPECT_NE(screen.find(">>>am9hbw==\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find(">>>\n<<<235 ok"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("c2VncmVkbw=="), std::string::npos) << screen;
}

TEST_F(ScriptedSmtpTest, BrokenRepliesLeaveTheMessagePending) {
  std::string endlessReply;  // continuation lines far beyond any real reply, then its end
  for (int line = 0; line < 5000; ++line) endlessReply += "250-more\r\n";
  endlessReply += "250 ok\r\n";
  const struct {
    const char* name;
    std::string greeting;
    std::vector<ScriptRule> rules;
    const char* lastReply;
  } cases[] = {
      {"greeting with another code", "554 go away\r\n", {}, "554 go away"},
      {"reply without a code", "220 hi\r\n", {{"HELO", "hello there\r\n"}}, "hello there"},
      {"reply cut in the middle", "220 hi\r\n",
       {{"HELO", "250 ok\r\n"}, {"MAIL", "250 ok\r\n"}, {"RCPT", "250 ok\r\n"}, {"DATA", "35", true}},
       "35"},
      {"end of data refused", "220 hi\r\n",
       {{"HELO", "250 ok\r\n"}, {"MAIL", "250 ok\r\n"}, {"RCPT", "250 ok\r\n"},
        {"DATA", "354 go\r\n"}, {".$", "554 rejected\r\n"}, {"QUIT", "221 bye\r\n", true}},
       "554 rejected"},
      {"reply that never ends", "220 hi\r\n", {{"HELO", endlessReply}}, "250-more"},
      {"closed before the end of data", "220 hi\r\n",
       {{"HELO", "250 ok\r\n"}, {"MAIL", "250 ok\r\n"}, {"RCPT", "250 ok\r\n"},
        {"DATA", "354 go\r\n"}, {"--", "", true}},
       ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(start(c.greeting, c.rules));
    std::string pending = ComposeMessageFile("", "", "maria@example.test", AccountSettings());
    EXPECT_NE(SendMessageFile(pending, AccountSettings()), SmtpSendResult::Sent);
    EXPECT_EQ(LastSmtpReply(), c.lastReply);
    EXPECT_TRUE(std::filesystem::exists(messageFolder() / pending));
    std::filesystem::remove(messageFolder() / pending);
  }
}

class StartTlsSmtpTest : public ScriptedSmtpTest {
 protected:
  void SetUp() override {
    ScriptedSmtpTest::SetUp();
    AccountSettings().smtpStartTls = true;
    AccountSettings().login = "joao";
    AccountSettings().password = "segredo";
  }
};

// Without injection the scripted peer's TLS works and its own refusal is what the sender
// believes: the cases below fail for the injection alone.
TEST_F(StartTlsSmtpTest, AfterTheHandshakeTheRepliesComeFromInsideTheSession) {
  ASSERT_TRUE(start("220 hi\r\n", StartTlsServerRefusingMail("")));
  std::string pending = ComposeMessageFile("", "", "maria@example.test", AccountSettings());
  EXPECT_EQ(SendMessageFile(pending, AccountSettings()), SmtpSendResult::SenderRefused);
  EXPECT_EQ(LastSmtpReply(), "550 not from you");
  std::vector<std::string> wire = log();
  ASSERT_GE(wire.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(wire.begin(), wire.begin() + 7),
            (std::vector<std::string>{"HELO ZORP", "STARTTLS", "EHLO ZORP", "AUTH LOGIN", "am9hbw==",
                                      "c2VncmVkbw==", "MAIL FROM:<joao@example.test>"}));
  EXPECT_TRUE(std::filesystem::exists(messageFolder() / pending));
}

// Bytes that came before the handshake were never protected: whatever they say, the
// conversation ends there as a failed TLS start and nothing more goes to the server.
TEST_F(StartTlsSmtpTest, RegressionBytesSentBeforeTheHandshakeAreNeverTakenAsReplies) {
  const struct {
    const char* name;
    std::string injected;
  } cases[] = {{"a whole accepted conversation", InjectedAcceptance},
               {"one reply", "250 injected\r\n"},
               {"part of a line", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(start("220 hi\r\n", StartTlsServerRefusingMail(c.injected)));
    std::string pending = ComposeMessageFile("", "", "maria@example.test", AccountSettings());
    EXPECT_EQ(SendMessageFile(pending, AccountSettings()), SmtpSendResult::TlsFailed);
    EXPECT_EQ(LastSmtpReply(), "500 TLS error");
    EXPECT_EQ(log(), (std::vector<std::string>{"HELO ZORP", "STARTTLS"}));
    EXPECT_TRUE(std::filesystem::exists(messageFolder() / pending));
    std::filesystem::remove(messageFolder() / pending);
  }
}

TEST_F(ScriptedSmtpTest, LongRepliesWithNulAndHighBytesAreRead) {
  std::string greeting = "220 " + std::string(10000, 'g') + std::string("\0\xFF\x80", 3) + "\r\n";
  ASSERT_TRUE(start(greeting, acceptingServer));
  EXPECT_EQ(SendMessageFile(ComposeMessageFile("", "", "maria@example.test", AccountSettings()), AccountSettings()), SmtpSendResult::Sent);
}

}  // namespace
