// What real servers say they can do, read by the capabilities piece: aiosmtpd's EHLO before and
// inside TLS, Dovecot's CAPA; and a server whose mechanisms leave out LOGIN never gets the password.

#include "mail/capabilities.h"
#include "mail/channel.h"
#include "mail/smtp.h"
#include "peer_support.h"
#include "shell/settings.h"

namespace {

class CapabilitiesPeerTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    authority = TestAuthority();
  }
  // The account that logs "joao" in with AUTH LOGIN at the server on this port.
  static Account loginAccount(int port, bool startTls) {
    Account account;
    account.smtpHost = "localhost";
    account.smtpPort = port;
    account.smtpAuth = true;
    account.smtpStartTls = startTls;
    account.login = "joao";
    account.password = "segredo";
    return account;
  }
  std::filesystem::path authority;
  PeerProcess server;
};

TEST_F(CapabilitiesPeerTest, TheSmtpLoginReadsTheEhloOfItsOwnConnection) {
  for (const char* tls : {"none", "starttls"}) {
    SCOPED_TRACE(tls);
    ASSERT_TRUE(server.start("smtp_peer.py",
                             {"--dir", (home / "delivered").string(), "--tls", tls, "--cert",
                              (authority / "server.pem").string(), "--key", (authority / "server.key").string(),
                              "--login", "joao", "--password", "segredo"},
                             home / "smtp.port"));
    const Account account = loginAccount(server.port(), std::string_view(tls) == "starttls");
    ASSERT_TRUE(SmtpConnect(account));
    EXPECT_TRUE(SmtpServerCapabilities().empty());
    ASSERT_TRUE(SmtpLogin(account)) << LastSmtpReply();
    const Capabilities& named = SmtpServerCapabilities();
    EXPECT_TRUE(CapabilitiesHaveParameter(named, "AUTH", "LOGIN"));
    EXPECT_TRUE(CapabilitiesHave(named, "8BITMIME"));
    EXPECT_TRUE(CapabilitiesHave(named, "SIZE"));
    // Inside TLS the server no longer offers to start it: the set is the EHLO's inside TLS.
    EXPECT_FALSE(CapabilitiesHave(named, "STARTTLS"));
    SmtpQuit();
    server.stop();
  }
}

TEST_F(CapabilitiesPeerTest, AServerWithoutLoginAmongItsMechanismsNeverGetsThePassword) {
  ASSERT_TRUE(StartScriptedPeer(server, home / "script", "220 pronto\r\n",
                                {{"EHLO", "250-script.example.test\r\n250-PIPELINING\r\n250 AUTH PLAIN CRAM-MD5\r\n"},
                                 {"AUTH", "334 VXNlcm5hbWU6\r\n"},
                                 {"QUIT", "221 tchau\r\n", true}}));
  const Account account = loginAccount(server.port(), false);
  ASSERT_TRUE(SmtpConnect(account));
  EXPECT_FALSE(SmtpLogin(account));
  EXPECT_EQ(LastSmtpReply(), "504 AUTH PLAIN CRAM-MD5");
  SmtpQuit();
  server.stop();
  for (const std::string& line : ScriptedPeerLog(home / "script")) EXPECT_FALSE(line.starts_with("AUTH")) << line;
}

TEST_F(CapabilitiesPeerTest, DovecotsCapaIsReadAsASet) {
  ASSERT_TRUE(StartDovecotPeer(server, home / "dovecot", home / "pop3.port", "segredo"));
  NetConversation conversation;
  ASSERT_TRUE(NetConversationStart(conversation, NetConnect("localhost", static_cast<std::uint16_t>(server.port()))));
  std::string line;
  ASSERT_TRUE(NetConversationReadLine(conversation, line, 10));
  EXPECT_TRUE(line.starts_with("+OK")) << line;
  ASSERT_TRUE(NetSendLine(conversation.socket, "CAPA"));
  ASSERT_TRUE(NetConversationReadLine(conversation, line, 10));
  ASSERT_TRUE(line.starts_with("+OK")) << line;
  std::vector<std::string> lines;
  while (NetConversationReadLine(conversation, line, 10) && line != ".") lines.push_back(line);
  ASSERT_EQ(line, ".");
  NetConversationEnd(conversation);
  const Capabilities named = CapabilitiesFromCapa(lines);
  EXPECT_TRUE(CapabilitiesHave(named, "UIDL"));
  EXPECT_TRUE(CapabilitiesHave(named, "TOP"));
  EXPECT_TRUE(CapabilitiesHave(named, "USER"));
  EXPECT_TRUE(CapabilitiesHave(named, "STLS"));  // the plain port offers TLS
}

}  // namespace
