// The POP3 monitor against a real Dovecot server on loopback (plain and TLS), and against a
// scripted server for the faults a real server cannot be made to produce.

#include <fstream>

#include "mail/pop3.h"
#include "mail/smtp.h"
#include "mail/trace.h"
#include "peer_support.h"
#include "platform/base64.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/monitor.h"
#include "shell/settings.h"
#include "store/message_dir.h"
#include "support/memory_peak.h"

namespace {

// The message as the program sends it: the pending file after its DATA line.
std::string composedMessage(const std::string& destination) {
  std::string pending = ComposeMessageFile("", "", destination, AccountSettings());
  std::ifstream in(pending, std::ios::binary);
  std::string file{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(pending);
  return file.substr(file.find("DATA\r\n") + 6);
}

std::string otherMessage(const std::string& subject, const std::string& mailer) {
  return "From: someone@example.test\r\nSubject: " + subject + "\r\n" + mailer +
         "\r\n\r\nNot from the program.\r\n.dotted line\r\n";
}

void onePass() {
  ASSERT_TRUE(EnterMessageDirectory(AccountSettings().messageDir));
  ASSERT_TRUE(PopConnect(AccountSettings()));
  ASSERT_TRUE(PopLogin(AccountSettings()));
  ScanMailbox([] {});
  PopQuit();
}

class DovecotTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    dovecot = home / "dovecot";
    ASSERT_TRUE(StartDovecotPeer(server, dovecot, home / "pop3.port", "pop-segredo"));
    AccountSettings().login = "joao";
    AccountSettings().password = "pop-segredo";
  }

  // Puts the messages into the mailbox in this order, the last one newest.
  void deliver(const std::vector<std::string>& messages) {
    static int count = 0;
    std::vector<std::string> arguments{"deliver", "--dir", dovecot.string()};
    for (const std::string& message : messages) {
      std::filesystem::path file = home / ("incoming-" + std::to_string(++count) + ".eml");
      std::ofstream(file, std::ios::binary) << message;
      arguments.push_back(file.string());
    }
    ASSERT_EQ(RunPeerScript("pop3_peer.py", arguments), 0);
  }
  void deliver(const std::string& message) { deliver(std::vector<std::string>{message}); }

  std::vector<std::string> mailbox() const { return DovecotMailbox(dovecot); }
  // Dovecot notices messages removed from its Maildir at the next session.
  void emptyMailbox() const {
    for (const char* box : {"new", "cur"}) {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(dovecot / "home" / "Maildir" / box, ignored)) {
        std::filesystem::remove(entry.path());
      }
    }
  }

  std::filesystem::path dovecot;
  PeerProcess server;
};

TEST_F(DovecotTest, OwnMessagesAreStoredByteForByteAndDeletedOtherMailIsLeft) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    AccountSettings().popTls = tls;
    AccountSettings().popPort = server.port(tls ? 1 : 0);
    AccountSettings().userName = tls ? "Ana" : "Jo\xE3o";
    std::string own = composedMessage("Maria <maria@example.test>");
    deliver(otherMessage("Folimo de Fulano em 01/01/2026 - 10:00", "X-Mailer: Outro 2.0"));
    deliver(own);
    deliver(otherMessage("=?iso-8859-1?B?" + Base64EncodeText("Folimo de Beltrano") + "?=",
                         "X-Mailer: folimo"));
    onePass();

    std::vector<std::string> stored = messageFiles();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].starts_with(Utf8FromCp1252(AccountSettings().userName + " em ")));
    EXPECT_TRUE(stored[0].ends_with(".REC"));
    EXPECT_TRUE(readFile(messageFolder() / stored[0]) == own + ".\r\n");

    std::vector<std::string> left = mailbox();  // the other mail of both passes stays
    ASSERT_EQ(left.size(), tls ? 4u : 2u);
    for (const std::string& message : left) EXPECT_EQ(message.find("X-Mailer: Folimo"), std::string::npos);
    std::filesystem::remove(messageFolder() / stored[0]);
  }
}

// A pass reads the mailbox newest first in windows of 31 and goes on to the window before only
// while the window just read held a message of ours: all in one session (onePass logs in once).
TEST_F(DovecotTest, APassGoesOnWindowAfterWindowWhileTheyHoldOwnMessages) {
  AccountSettings().popPort = server.port(0);
  const std::string other = otherMessage("Folimo de Fulano", "X-Mailer: Outro 2.0");
  const struct {
    const char* layout;  // oldest first: o = ours, x = other mail
    std::size_t stored;
  } cases[] = {
      {"ooooooooooooooooooooooooooooooxooooooooooooooooooooooooooooooxoooooooooxooooooo", 76},
      // The newest 31 are other mail: the pass ends there and the older one is left.
      {"oxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0},
      // The newest window holds one of ours, so the window before is read too.
      {"oxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxo", 2},
      // The second window has none of ours: the third is not read.
      {"oo" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxo", 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.layout);
    std::vector<std::string> messages;
    std::size_t others = 0;
    for (const char* c = test.layout; *c != '\0'; ++c) {
      messages.push_back(*c == 'o' ? composedMessage("Maria <maria@example.test>") : other);
      others += *c == 'x';
    }
    deliver(messages);
    onePass();
    const std::vector<std::string> files = messageFiles();
    EXPECT_EQ(files.size(), test.stored);
    for (const std::string& file : files) std::filesystem::remove(messageFolder() / file);
    const std::vector<std::string> left = mailbox();
    std::size_t leftOthers = 0;
    for (const std::string& message : left) leftOthers += message.find("X-Mailer: Folimo") == std::string::npos;
    EXPECT_EQ(leftOthers, others);
    EXPECT_EQ(left.size() - leftOthers, messages.size() - others - test.stored) << "ours left on the server";
    emptyMailbox();
  }
}

// A line of a message may be of any length (base64 without line breaks): the retrieval takes it
// piece by piece into the file, and the header listing skips what it does not look at.
TEST_F(DovecotTest, LinesLongerThanAnyReplyAreStoredWholeWithMemoryBounded) {
  AccountSettings().popPort = server.port(0);
  std::string own = composedMessage("Maria <maria@example.test>");
  own.insert(own.find("\r\n\r\n"), "\r\nX-Long: " + std::string(1 << 20, 'h'));
  own.insert(own.find("\r\n\r\n") + 4, std::string(96 << 20, 'b') + "\r\n");
  deliver(own);
  MemoryPeakReset();
  const std::uint64_t before = MemoryResidentBytes();
  onePass();
  RecordProperty("peak_growth_kib", std::to_string((MemoryPeakBytes() - before) >> 10));
  EXPECT_LT(MemoryPeakBytes() - before, 64u << 20);
  const std::vector<std::string> files = messageFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(readFile(messageFolder() / files[0]) == own + ".\r\n") << "the file differs from the message";
  EXPECT_TRUE(mailbox().empty());
}

class ScriptedPopTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    AccountSettings().login = "joao";
    AccountSettings().password = "pop-segredo";
    PopSetRefusalHandler(ReportPopRefusal);
  }
  ::testing::AssertionResult start(std::vector<ScriptRule> rules,
                                   const std::string& greeting = "+OK ready\r\n") {
    rules.insert(rules.begin(), {{"USER", "+OK\r\n"}, {"PASS", "+OK logged in\r\n"}});
    rules.push_back({"QUIT", "+OK bye\r\n", true});
    auto started = StartScriptedPeer(peer, home / "script", greeting, rules);
    AccountSettings().popPort = started ? peer.port() : 0;
    return started;
  }
  std::vector<std::string> log() const { return ScriptedPeerLog(home / "script"); }
  static bool contains(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }
  PeerProcess peer;
};

const std::string ownHeaders = "+OK\r\nX-Mailer: Folimo v.1.0\r\nSubject: =?iso-8859-1?B?" +
                               Base64EncodeText("Folimo de Maria em 05/01/2026 - 09:05") +
                               "?=\r\n.\r\n";

TEST_F(ScriptedPopTest, RetrievalCutBeforeTheFinalDotLeavesNoFileAndIsNotDeleted) {
  ASSERT_TRUE(start({{"STAT", "+OK 1 500\r\n"},
                     {"TOP 1 0", ownHeaders},
                     {"RETR 1", "+OK\r\nX-Mailer: Folimo v.1.0\r\n\r\nhalf a mess", true}}));
  onePass();
  EXPECT_TRUE(messageFiles().empty());
  EXPECT_FALSE(contains(log(), "DELE"));
}

TEST_F(ScriptedPopTest, StatusLineOfAGigabyteEndsTheConversationWithMemoryBounded) {
  ASSERT_TRUE(start({{.prefix = "STAT", .answer = "+OK ", .padding = 1 << 30}, {"TOP", ownHeaders}}));
  MemoryPeakReset();
  const std::uint64_t before = MemoryResidentBytes();
  onePass();
  RecordProperty("peak_growth_kib", std::to_string((MemoryPeakBytes() - before) >> 10));
  EXPECT_LT(MemoryPeakBytes() - before, 64u << 20);
  EXPECT_FALSE(contains(log(), "TOP"));
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(ScriptedPopTest, HeaderListingWithoutFinalDotEndsThePass) {
  ASSERT_TRUE(start({{"STAT", "+OK 2 500\r\n"},
                     {"TOP 1 0", "+OK\r\nX-Mailer: Folimo v.1.0\r\nSubject: x\r\n", true}}));
  onePass();
  EXPECT_FALSE(contains(log(), "RETR"));
  EXPECT_FALSE(contains(log(), "TOP 2"));
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(ScriptedPopTest, RefusedDeleteKeepsTheFileAndAFetchAgainIsNotStoredAgainButDeleted) {
  const std::string message = "X-Mailer: Folimo v.1.0\r\n\r\n..leading dot\r\nbody\r\n";
  ASSERT_TRUE(start({{"STAT", "+OK 2 500\r\n"},
                     {"TOP", ownHeaders},
                     {"RETR", "+OK\r\n" + message + ".\r\n"},
                     {"DELE", "-ERR cannot delete\r\n"}}));
  onePass();
  onePass();
  std::vector<std::string> received = log();
  EXPECT_EQ(std::count(received.begin(), received.end(), "DELE 1"), 2);
  EXPECT_EQ(std::count(received.begin(), received.end(), "DELE 2"), 0);  // each pass stopped at the refusal
  EXPECT_EQ(messageFiles(), std::vector<std::string>{"Maria em 05-01-2026 - 09.05.REC"});
  EXPECT_EQ(readFile(messageFolder() / "Maria em 05-01-2026 - 09.05.REC"),
            "X-Mailer: Folimo v.1.0\r\n\r\n.leading dot\r\nbody\r\n.\r\n");
}

// The server is asked to delete a message only once its file and the folder's name for it are on
// the disk: the pass syncs the folder once for both messages, when the server has heard no DELE
// yet (the sender waits for the answer to each command, and the server logs a command before it
// answers), and deletes both after it.
std::filesystem::path deleLog;
std::vector<std::string> deletesHeardAtTheFolderSync;
void noteDeletesHeard(FileStep step, const std::string& path) {
  if (step != FileStep::SyncFolder || !path.ends_with("folimos")) return;
  std::ifstream in(deleLog);
  std::string heard;
  for (std::string line; std::getline(in, line);) heard += line.starts_with("DELE") ? line + ";" : "";
  deletesHeardAtTheFolderSync.push_back(heard);
}

TEST_F(ScriptedPopTest, RegressionAFetchedMessageIsOnTheDiskBeforeItsDele) {
  ASSERT_TRUE(start({{"STAT", "+OK 2 500\r\n"},
                     {"TOP", ownHeaders},
                     {"RETR 1", "+OK\r\nX-Mailer: Folimo v.1.0\r\n\r\nfirst\r\n.\r\n"},
                     {"RETR 2", "+OK\r\nX-Mailer: Folimo v.1.0\r\n\r\nsecond\r\n.\r\n"},
                     {"DELE", "+OK\r\n"}}));
  deleLog = home / "script" / "received.log";
  deletesHeardAtTheFolderSync.clear();
  FileSetStepObserver(noteDeletesHeard);
  onePass();
  FileSetStepObserver(nullptr);
  EXPECT_EQ(deletesHeardAtTheFolderSync, std::vector<std::string>{""});
  const std::vector<std::string> received = log();
  EXPECT_EQ(std::count(received.begin(), received.end(), "DELE 1"), 1);
  EXPECT_EQ(std::count(received.begin(), received.end(), "DELE 2"), 1);
  EXPECT_EQ(messageFiles().size(), 2u);
}

TEST_F(ScriptedPopTest, DifferentMessagesWithTheSameNameAreBothKept) {
  ASSERT_TRUE(start({{"STAT", "+OK 2 500\r\n"},
                     {"TOP", ownHeaders},
                     {"RETR 1", "+OK\r\nX-Mailer: Folimo v.1.0\r\n\r\nfirst\r\n.\r\n"},
                     {"RETR 2", "+OK\r\nX-Mailer: Folimo v.1.0\r\n\r\nsecond\r\n.\r\n"},
                     {"DELE", "+OK\r\n"}}));
  onePass();
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"Maria em 05-01-2026 - 09.05 (2).REC",
                                                      "Maria em 05-01-2026 - 09.05.REC"}));
}

TEST_F(ScriptedPopTest, OnlyTheLast31MessagesOfAHugeMailboxAreScanned) {
  ASSERT_TRUE(start({{"STAT", "+OK 10000 123456789\r\n"},
                     {"TOP", "+OK\r\nX-Mailer: Outro\r\nSubject: x\r\n.\r\n"}}));
  onePass();
  std::vector<std::string> tops;
  for (const std::string& line : log()) {
    if (line.starts_with("TOP")) tops.push_back(line);
  }
  ASSERT_EQ(tops.size(), 31u);
  EXPECT_EQ(tops.front(), "TOP 9970 0");
  EXPECT_EQ(tops.back(), "TOP 10000 0");
}

TEST_F(ScriptedPopTest, StrangeSubjectsAndRepliesStayInsideTheMessageDirectory) {
  const std::string hostile = "+OK\r\nX-Mailer: Folimo v.1.0\r\nSubject: Folimo de ../../../fora\r\n" +
                              std::string("X-Long: ") + std::string(10000, 'z') + "\r\n" +
                              std::string("X-Bytes: \0\xFF\x80\r\n", 14) + ".\r\n";
  const std::string invalidWord = "+OK\r\nX-Mailer: Folimo v.1.0\r\nSubject: =?iso-8859-1?B?###\r\n.\r\n";
  ASSERT_TRUE(start({{"STAT", "+OK 2 500\r\n"},
                     {"TOP 1 0", hostile},
                     {"TOP 2 0", invalidWord},
                     {"RETR 1", "+OK\r\nX-Mailer: Folimo v.1.0\r\n\r\nx\r\n.\r\n"},
                     {"RETR 2", "+OK\r\nX-Mailer: Folimo v.1.0\r\n\r\ny\r\n.\r\n"},
                     {"DELE", "+OK\r\n"}}));
  onePass();
  std::vector<std::string> stored = messageFiles();
  ASSERT_EQ(stored.size(), 2u);
  for (const std::string& name : stored) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name.front(), '.') << name;
  }
  EXPECT_FALSE(std::filesystem::exists(home / "root" / "fora.REC"));
  EXPECT_FALSE(std::filesystem::exists(home / "root" / "kalimu" / "fora.REC"));
}

TEST_F(ScriptedPopTest, ProviderDomainInTheHostNamePutsRecentBeforeTheAccount) {
  const struct {
    const char* setting;
    const char* user;
  } cases[] = {{"DOMINIORECENT=localhost\r\n", "USER recent:joao"},
               {"DOMINIORECENT=\r\n", "USER joao"},
               {"", "USER joao"}};  // the built-in provider is not this host
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    writeFile(home / "config" / "Tecora" / "Tecora.ini", std::string("[FOLIMO]\r\n") + c.setting);
    ASSERT_TRUE(start({{"STAT", "+OK 0 0\r\n"}}));
    onePass();
    EXPECT_TRUE(contains(log(), c.user));
    EXPECT_EQ(log().at(0), c.user);
  }
}

std::string wholeScreen() {
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += ScreenLine(row) + "\n";
  return screen;
}

TEST_F(ScriptedPopTest, TraceShowsCommandsAndRepliesButNeverThePassword) {
  ASSERT_TRUE(start({{"STAT", "+OK 0 0\r\n"}}));
  DebugTrace = true;
  onePass();
  DebugTrace = false;
  std::string screen = wholeScreen();
  for (const char* line : {">>>USER joao", "<<<+OK logged in", ">>>PASS", ">>>STAT", "<<<+OK 0 0",
                           ">>>QUIT", "<<<+OK bye"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << " in\n" << screen;
  }
  EXPECT_EQ(screen.find("pop-segredo"), std::string::npos) << screen;
}

TEST_F(ScriptedPopTest, RefusedPasswordIsReportedWithoutThePassword) {
  ASSERT_TRUE(StartScriptedPeer(peer, home / "script", "+OK ready\r\n",
                                {{"USER", "+OK\r\n"}, {"PASS", "-ERR wrong pop-segredo\r\n"}}));
  AccountSettings().popPort = peer.port();
  ASSERT_TRUE(PopConnect(AccountSettings()));
  EXPECT_FALSE(PopLogin(AccountSettings()));
  std::string screen = wholeScreen();
  EXPECT_NE(screen.find("\nPASS\n-ERR wrong"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("PASS pop"), std::string::npos) << screen;
}

TEST_F(ScriptedPopTest, SilentServerFailsTheConnection) {
  ASSERT_TRUE(start({}, ""));
  EXPECT_FALSE(PopConnect(AccountSettings()));
}

}  // namespace
