// The SMTP sender against a real SMTP server (aiosmtpd) on loopback: plain with AUTH LOGIN,
// TLS from the first byte, and STARTTLS; what the server received is read back with Python's
// email package.

#include <algorithm>
#include <fstream>
#include <random>

#include "mail/smtp.h"
#include "peer_support.h"
#include "platform/clock.h"
#include "platform/tempfile.h"
#include "shell/settings.h"

namespace {

// Each test composes a pending file, sends it to the real server and checks the reply or the
// delivered files. The login and password match those given to the server unless a test changes
// them.
class SmtpPeerTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    // Must come before startServer, which takes the certificate paths from this folder.
    authority = TestAuthority();
    AccountSettings().login = "joao";
    // The byte \xEA checks that a password outside ASCII reaches the server unchanged.
    AccountSettings().password = "s\xEAnha secreta";
  }

  ::testing::AssertionResult startServer(const std::string& tls, const std::string& certificate,
                                         bool auth) {
    // The certificate name selects a .pem and .key pair in the authority folder. The pair is
    // passed even when tls is "none".
    std::vector<std::string> arguments = {"--dir", (home / "delivered").string(), "--tls", tls,
                                          "--cert", (authority / (certificate + ".pem")).string(),
                                          "--key", (authority / (certificate + ".key")).string()};
    if (auth) {
      arguments.insert(arguments.end(), {"--login", "joao", "--password", "s\xEAnha secreta"});
    }
    auto started = server.start("smtp_peer.py", arguments, home / "smtp.port");
    // Port 0 after a failed start keeps a port from an earlier server out of the settings.
    AccountSettings().smtpPort = started ? server.port() : 0;
    return started;
  }

  std::string writeNote(const std::string& text) {
    std::string name = MakeTempName("txt");
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }

  std::string writeSound(std::size_t size) {
    std::string name = MakeTempName("mp3");
    // The fixed seed gives the same bytes in each run, so a failure can be repeated, while the
    // values still spread over the whole byte range.
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    std::ofstream(name, std::ios::binary) << bytes;
    return name;
  }

  // The server numbers its files: 1 is read from 001.eml. A missing file gives an empty string, so
  // a comparison with a real message fails.
  std::string delivered(int number) const {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.eml", number);
    return readFile(home / "delivered" / name);
  }

  std::filesystem::path authority;
  PeerProcess server;
};

// Used on both sides of the text comparison, so that only the content counts and not the kind of
// line end.
std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Reads one "name=value" line of the parsed output. The text "<missing>" makes an absent field
// differ from an empty one. When no line end follows, the length is larger than the rest and
// substr stops at the end of the text.
std::string headerValue(const std::string& headers, const std::string& name) {
  std::size_t at = headers.find(name + "=");
  if (at == std::string::npos) return "<missing>";
  at += name.size() + 1;
  return headers.substr(at, headers.find('\n', at) - at);
}

TEST_F(SmtpPeerTest, NoteAndSoundArriveIntactInEveryMode) {
  // In the starttls row auth is false, yet the server is started with a login and the envelope
  // must name joao: STARTTLS alone makes the program log in.
  const struct {
    const char* tls;
    bool implicitTls, startTls, auth;
  } modes[] = {{"none", false, false, true}, {"implicit", true, false, true},
               {"starttls", false, true, false}};
  // Over 2000 characters in one paragraph, so the composer has to break the line for transfer and
  // the receiver must get it back whole.
  const std::string longParagraph = "Um par\xE1grafo longo " + std::string(2000, 'a') + " fim";
  // The lines ".net", "." and ".." would be damaged or end the message early if leading dots were
  // not doubled in transit. The line "a=b" holds the escape character of quoted-printable.
  const std::string noteText = "Ol\xE1, tudo bem?\r\n.net \xE9 o dom\xEDnio\r\n.\r\n..\r\n"
                               "a=b\r\n\r\n" + longParagraph + "\r\n";
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.tls);
    // Starts the folder empty for each mode, so the message is 001.eml every time.
    std::filesystem::remove_all(home / "delivered");
    ASSERT_TRUE(startServer(mode.tls, "server", mode.auth || mode.startTls));
    Account& account = AccountSettings();
    account.smtpImplicitTls = mode.implicitTls;
    account.smtpStartTls = mode.startTls;
    account.smtpAuth = mode.auth;

    std::string note = writeNote(noteText);
    std::string sound = writeSound(100000);
    std::string pending = ComposeMessageFile(note, sound, "Maria <maria@example.test>", AccountSettings());
    ASSERT_FALSE(pending.empty());
    ASSERT_EQ(SendMessageFile(pending, AccountSettings()), SmtpSendResult::Sent) << LastSmtpReply();
    server.stop();

    // The server holds the message exactly as the pending file has it after DATA: every line
    // that begins with "." arrived whole.
    std::string file = readFile(messageFolder() / pending);
    std::string message = file.substr(file.find("DATA\r\n") + 6);
    EXPECT_EQ(delivered(1), message);
    // In quoted-printable \xE9 is written =E9 and \xED is =ED. The dot of ".net" is single here,
    // so doubling it is left to the sending step.
    EXPECT_NE(message.find("\r\n.net =E9 o dom=EDnio\r\n"), std::string::npos);
    std::istringstream lines(file);
    // SMTP allows 1000 bytes for a line with its line end. getline removes the line feed but
    // leaves the carriage return, so 999 may remain.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 999u);

    ASSERT_EQ(RunPeerScript("parse_message.py", {(home / "delivered" / "001.eml").string(),
                                                 (home / "parsed").string()}),
              0);
    std::string headers = readFile(home / "parsed" / "headers");
    const LocalDateTime now = LocalNow();
    EXPECT_EQ(headerValue(headers, "x_mailer"), "Folimo v.1.0");
    // "Folimo de João em " is 18 bytes with \xE3 as a single byte; the date after it varies and is
    // not compared.
    EXPECT_EQ(headerValue(headers, "subject").substr(0, 18), "Folimo de Jo\xE3o em ");
    EXPECT_EQ(headerValue(headers, "to"), "Maria <maria@example.test>");
    EXPECT_EQ(headerValue(headers, "attachment_name"), "folimo.mp3");
    EXPECT_EQ(headerValue(headers, "defects"), "0");
    EXPECT_EQ(headerValue(headers, "date_offset_minutes"), std::to_string(now.utcOffsetMinutes));
    EXPECT_EQ(readFile(home / "parsed" / "attachment"), readFile(sound));
    // The line end before a boundary belongs to the boundary, not to the text.
    std::string expectedText = withoutCarriageReturns(headerValue(headers, "subject") + "\n" + noteText);
    expectedText.pop_back();
    EXPECT_TRUE(withoutCarriageReturns(readFile(home / "parsed" / "text")) == expectedText);
    std::string envelope = readFile(home / "delivered" / "001.json");
    EXPECT_NE(envelope.find("\"rcpt_tos\": [\"maria@example.test\"]"), std::string::npos);
    EXPECT_NE(envelope.find(mode.auth || mode.startTls ? "\"login\": \"joao\"" : "\"login\": null"),
              std::string::npos);
    // Comparing with a std::string compares the characters; two plain literals would compare their
    // addresses.
    EXPECT_NE(envelope.find(mode.tls == std::string("none") ? "\"tls\": false" : "\"tls\": true"),
              std::string::npos);
    std::filesystem::remove(note);
    std::filesystem::remove(sound);
    std::filesystem::remove(messageFolder() / pending);
  }
}

// Names with accents and RFC 5322 specials, one long enough to be folded: Python's
// email package (default policy) reads every name back without a complaint, the text part is
// labelled with the code page its bytes are in (the euro sign, curly quotes and dashes are
// Windows-1252 only) and its first line is quoted-printable like the rest.
TEST_F(SmtpPeerTest, NamesAndTextReadBackRightByAnIndependentParser) {
  const std::string longName = "Maria da Concei\xE7\xE3o Ara\xFAjo dos Santos Guimar\xE3" "es e Albuquerque";
  const struct {
    std::string user, destination, fromName, toName;
  } cases[] = {
      {"Jo\xE3o Concei\xE7\xE3o", "Jos\xE9 da Silva <jose@example.test>", "Jo\xE3o Concei\xE7\xE3o", "Jos\xE9 da Silva"},
      {"Silva, Jo\xE3o (casa)", "\"Dr. Who\" <who@example.test>", "Silva, Jo\xE3o (casa)", "Dr. Who"},
      {"Silva, Maria \"Mia\"", "maria@example.test", "Silva, Maria \"Mia\"", ""},
      {longName, longName + " <maria@example.test>", longName, longName},
  };
  ASSERT_TRUE(startServer("none", "server", false));
  const std::string note = writeNote("Pre\xE7o: 10 \x80, \x93" "aspas\x94 \x96 travess\xE3o\r\n");
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    AccountSettings().userName = c.user;
    const std::string pending = ComposeMessageFile(note, "", c.destination, AccountSettings());
    ASSERT_EQ(SendMessageFile(pending, AccountSettings()), SmtpSendResult::Sent) << LastSmtpReply();
    char eml[16];
    std::snprintf(eml, sizeof eml, "%03d.eml", ++number);
    const std::string message = readFile(home / "delivered" / eml);
    EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }))
        << "every byte sent is ASCII";
    ASSERT_EQ(RunPeerScript("parse_message.py", {(home / "delivered" / eml).string(), (home / "parsed").string()}), 0);
    const std::string headers = readFile(home / "parsed" / "headers");
    EXPECT_EQ(headerValue(headers, "from_name"), c.fromName);
    EXPECT_EQ(headerValue(headers, "to_name"), c.toName);
    EXPECT_EQ(headerValue(headers, "defects"), "0");
    EXPECT_EQ(headerValue(headers, "header_defects"), "0");
    EXPECT_EQ(headerValue(headers, "text_charset"), "windows-1252");
    EXPECT_EQ(readFile(home / "parsed" / "text").substr(0, 10 + c.user.size()), "Folimo de " + c.user);
    EXPECT_NE(readFile(home / "parsed" / "text").find("10 \x80, \x93" "aspas\x94 \x96 travess\xE3o"), std::string::npos);
  }
}

// The server expects a login, and the code 535 is its answer to failed authentication. The pending
// file must remain, so that the message can be tried again.
TEST_F(SmtpPeerTest, WrongPasswordIsRefusedAndTheServerReplyKept) {
  ASSERT_TRUE(startServer("none", "server", true));
  AccountSettings().smtpAuth = true;
  AccountSettings().password = "errada";
  std::string pending = ComposeMessageFile("", "", "maria@example.test", AccountSettings());
  EXPECT_NE(SendMessageFile(pending, AccountSettings()), SmtpSendResult::Sent);
  EXPECT_EQ(LastSmtpReply().substr(0, 3), "535");
  EXPECT_TRUE(std::filesystem::exists(messageFolder() / pending));
  EXPECT_FALSE(std::filesystem::exists(home / "delivered" / "001.eml"));
}

TEST_F(SmtpPeerTest, CertificateForAnotherHostOrFromAnUnknownAuthorityIsRefused) {
  // Both certificates are tried with TLS from the first byte and with STARTTLS, because the
  // handshake happens at a different point in each: before any SMTP line, or after a plain opening
  // dialogue.
  const struct {
    const char* certificate;
    bool startTls;
  } cases[] = {{"wronghost", false}, {"unknown", false}, {"wronghost", true}, {"unknown", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.certificate) + (c.startTls ? " STARTTLS" : " implicit"));
    ASSERT_TRUE(startServer(c.startTls ? "starttls" : "implicit", c.certificate, true));
    AccountSettings().smtpImplicitTls = !c.startTls;
    AccountSettings().smtpStartTls = c.startTls;
    std::string pending = ComposeMessageFile("", "", "maria@example.test", AccountSettings());
    EXPECT_NE(SendMessageFile(pending, AccountSettings()), SmtpSendResult::Sent);
    if (c.startTls) {
      // In this mode plain replies came before the handshake, so the kept reply must be replaced
      // by the TLS failure and not still show an earlier success.
      EXPECT_EQ(LastSmtpReply(), "500 TLS error");
    }
    EXPECT_FALSE(std::filesystem::exists(home / "delivered" / "001.eml"));
    server.stop();
  }
}

// The data of a pending file goes out in large blocks (256 KiB of the file each), yet the server
// receives what the line rule makes of it: every line ended with CR LF, whatever its end in the
// file, and a line that begins with "." arrives whole, also where it begins at a block's first
// byte or where a CR LF is split between two blocks.
TEST_F(SmtpPeerTest, DataArrivesByTheLineRuleAcrossTheSendersBlocks) {
  constexpr std::size_t Block = 256 * 1024;
  ASSERT_TRUE(startServer("starttls", "server", true));
  AccountSettings().smtpStartTls = true;
  // Pieces of the file's data, each with what the server must hold for it.
  std::vector<std::pair<std::string, std::string>> pieces = {
      {"Subject: linhas\r\n\r\n", "Subject: linhas\r\n\r\n"},
      {".\r\n..\r\n.x\r\n", ".\r\n..\r\n.x\r\n"},
      {"bare LF\n.bare dot\n", "bare LF\r\n.bare dot\r\n"},
      {"CR in\rthe middle\r\n", "CR in\rthe middle\r\n"},
      {"two CRs\r\r\n", "two CRs\r\r\n"},
  };
  std::string data, expected;
  const auto add = [&](const std::string& bytes, const std::string& arrives) {
    data += bytes;
    expected += arrives;
  };
  for (const auto& [bytes, arrives] : pieces) add(bytes, arrives);
  // Filler lines up to a point, then the given line.
  const auto fillTo = [&](std::size_t offset) {
    while (data.size() + 160 < offset) add(std::string(78, 'f') + "\r\n", std::string(78, 'f') + "\r\n");
    const std::string last = std::string(offset - data.size() - 2, 'g') + "\r\n";
    add(last, last);
  };
  fillTo(Block);
  add(".at the second block's first byte\r\n", ".at the second block's first byte\r\n");
  fillTo(2 * Block - 2);
  // The second block ends in the CR of "h\r\n".
  add("h\r\n.after a split line end\r\n", "h\r\n.after a split line end\r\n");
  add("last line without an end", "last line without an end\r\n");

  const std::string pending = "linhas.CPR";
  writeFile(messageFolder() / pending,
            "MAIL FROM:<joao@example.test>\r\nRCPT TO:<maria@example.test>\r\nDATA\r\n" + data);
  ASSERT_EQ(SendMessageFile(pending, AccountSettings()), SmtpSendResult::Sent) << LastSmtpReply();
  server.stop();
  const std::string got = delivered(1);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "first difference at byte "
                               << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
}

}  // namespace

// Every message gets a Message-ID of its own when it is composed, one that an independent
// parser takes as an RFC 5322 msg-id, ending with the sender's domain and telling nothing else.
TEST_F(SmtpPeerTest, EveryMessageGetsItsOwnMessageIdAtTheSendersDomain) {
  const struct {
    const char* address;
    const char* smtpHost;
    const char* domain;
  } cases[] = {{"joao@example.test", "smtp.provedor.test", "@example.test>"},
               {"Jo\xE3o <joao@Exemplo.COM.br>", "smtp.provedor.test", "@Exemplo.COM.br>"},
               {"joao", "smtp.provedor.test", "@smtp.provedor.test>"},
               {"joao@dom\xEDnio ruim", "smtp.provedor.test", "@smtp.provedor.test>"},
               {"joao@[192.0.2.1]", "192.0.2.7", "@192.0.2.7>"},
               {"joao@.x..", "", "@folimo.invalid>"}};
  std::vector<std::string> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    AccountSettings().userAddress = c.address;
    AccountSettings().smtpHost = c.smtpHost;
    for (int copy = 0; copy < 2; ++copy) {
      const std::string pending = ComposeMessageFile("", "", "maria@example.test", AccountSettings());
      ASSERT_FALSE(pending.empty());
      const std::string file = readFile(messageFolder() / pending);
      std::filesystem::remove(messageFolder() / pending);
      writeFile(home / "message.eml", file.substr(file.find("DATA\r\n") + 6));
      ASSERT_EQ(RunPeerScript("parse_message.py", {(home / "message.eml").string(), (home / "parsed").string()}), 0);
      const std::string headers = readFile(home / "parsed" / "headers");
      const std::string id = headerValue(headers, "message_id");
      EXPECT_EQ(headerValue(headers, "message_id_defects"), "0") << id;
      EXPECT_TRUE(id.starts_with('<') && id.ends_with(c.domain)) << id;
      EXPECT_EQ(id.find("joao"), std::string::npos) << "the unique part names nobody: " << id;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << id;
      seen.push_back(id);
    }
  }
}
