// The program killed (SIGKILL, through the test-only switch FOLIMO_CRASH_AT) at named points while
// it writes, sends and stores messages, against the real SMTP server and the real Dovecot POP3
// server on loopback. Each run of the program is a child process of the test: one is killed at
// its point, the next one (the end of the program with its retry, or the mailbox pass) goes on
// from what it left. No message file is ever cut short, nothing reaches the server in part,
// nothing is sent or stored twice and nothing is lost.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "mail/channel.h"
#include "mail/pop3.h"
#include "mail/smtp.h"
#include "peer_support.h"
#include "platform/audio_out.h"
#include "platform/files.h"
#include "platform/tempfile.h"
#include "shell/program.h"
#include "shell/send.h"
#include "shell/settings.h"
#include "store/message_dir.h"
#include "store/sent_journal.h"

namespace {

namespace fs = std::filesystem;

// Runs part in a child process with the crash switch set to point. Answers the signal that
// ended it, 0 when part ran to its end and succeeded, -1 otherwise.
int runChild(const std::string& point, const std::function<bool()>& part) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!point.empty()) ::setenv("FOLIMO_CRASH_AT", point.c_str(), 1);
    ::_exit(part() ? 0 : 1);  // _exit: the servers of the parent are not stopped from here
  }
  int status = 0;
  // Only a guard against a run that hangs; no run needs anywhere near two minutes.
  for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == 1200) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

// A pending or sent file is whole when its closing delimiter is its last line.
bool wholeMessageFile(const std::string& content) {
  const std::size_t at = content.find("boundary=");
  if (at == std::string::npos) return false;
  const std::size_t end = content.find("\r\n", at);
  return content.ends_with("\r\n--" + content.substr(at + 9, end - at - 9) + "--\r\n");
}

enum class Part { Compose, ProgramEnd, MailboxPass };

class CrashTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    ASSERT_TRUE(smtp.start("smtp_peer.py", {"--dir", delivered().string()}, home / "smtp.port"));
    dovecot = home / "dovecot";
    ASSERT_TRUE(StartDovecotPeer(pop3, dovecot, home / "pop3.port", "pop-segredo"));
    // The account both in memory (the runs that do not start the program) and in the settings.
    AccountSettings().smtpPort = smtp.port();
    AccountSettings().popPort = pop3.port();
    AccountSettings().login = "joao";
    AccountSettings().password = "pop-segredo";
    AccountSettings().messageDir = "c:\\kalimu\\folimos";
    writeSendingAccount();
    WriteSetting("FOLIMO", "PORTASMTP", std::to_string(smtp.port()));
  }

  fs::path journal() const { return home / "config" / "Tecora" / "sent.journal"; }

  static bool compose() {
    AudioOutUseInstant(true);
    const std::string note = MakeTempName("txt");
    std::ofstream(note, std::ios::binary) << "Ol\xE1 Ana,\r\nat\xE9 amanh\xE3.\r\n.\r\nJo\xE3o\r\n";
    KeysOnDemand({[] { TypeText("s"); }});
    bool sent = false;
    return RunFlow([&] { sent = SendMessage(note, "", "Ana <ana@example.test>"); }, 120) == FlowReturned && sent;
  }
  // The program starts the sockets service itself, so the fixture's is ended first.
  static bool programEnd() {
    AudioOutUseInstant(true);
    NetCleanup();
    ProgramStart();
    return RunFlow([] { ProgramFinish(); }, 120) == 0;
  }
  static bool mailboxPass() {
    if (!EnterMessageDirectory(AccountSettings().messageDir) || !PopConnect(AccountSettings()) ||
        !PopLogin(AccountSettings())) {
      return false;
    }
    ScanMailbox([] {});
    PopQuit();
    return true;
  }
  int run(Part which, const std::string& point) {
    return runChild(point, which == Part::Compose ? compose : which == Part::ProgramEnd ? programEnd : mailboxPass);
  }

  int mailboxCount() const { return static_cast<int>(DovecotMailbox(dovecot).size()); }
  // The visible files of the message folder by state; every one of them must be whole.
  struct Folder {
    int pending = 0, sent = 0, stored = 0, drafts = 0;
  };
  Folder folder(const std::string& received) const {
    Folder found;
    for (const std::string& name : messageFiles()) {
      const std::string content = readFile(messageFolder() / name);
      if (name.starts_with('.')) {
        found.drafts += name.ends_with(".part");
      } else if (name.ends_with(".CPR") || name.ends_with(".ENV")) {
        EXPECT_TRUE(wholeMessageFile(content)) << name << " is cut short";
        (name.ends_with(".CPR") ? found.pending : found.sent)++;
        // What the server holds is the file after its DATA line, all of it.
        for (const std::string& message : deliveredMessages()) {
          EXPECT_EQ(message, content.substr(content.find("DATA\r\n") + 6)) << name;
        }
      } else if (name.ends_with(".REC")) {
        EXPECT_TRUE(content == received + ".\r\n") << name << " is not the message as it was sent";
        ++found.stored;
      } else {
        ADD_FAILURE() << "unexpected file " << name;
      }
    }
    return found;
  }
  void clearMessageFolder() {
    for (const auto& entry : fs::directory_iterator(messageFolder())) fs::remove_all(entry.path());
  }

  PeerProcess smtp, pop3;
  fs::path dovecot;
};

TEST_F(CrashTest, KilledAtEveryPointNothingIsCutShortLostOrDoubled) {
  struct KillPoint {
    const char* point;
    Part killed;
    bool pendingBefore;  // a message was left pending by an earlier run
    // Right after the kill: visible message files, hidden drafts, what the servers hold.
    int pending, stored, drafts, delivered, inMailbox;
    Part next;
    // After the next run.
    int sent, storedAtLast;
  };
  const KillPoint points[] = {
      // point            killed              before pend stor drft dlvd mbox next              sent stor
      {"cpr-write", Part::Compose, false, 0, 0, 1, 0, 0, Part::ProgramEnd, 0, 0},
      {"cpr-rename", Part::Compose, false, 0, 0, 1, 0, 0, Part::ProgramEnd, 0, 0},
      {"cpr-placed", Part::Compose, false, 1, 0, 0, 0, 0, Part::ProgramEnd, 1, 0},
      {"sent-unmarked", Part::Compose, false, 1, 0, 0, 1, 0, Part::ProgramEnd, 1, 0},
      {"sent-unmarked", Part::ProgramEnd, true, 1, 0, 0, 1, 0, Part::ProgramEnd, 1, 0},
      {"rec-write", Part::MailboxPass, false, 0, 0, 1, 0, 1, Part::MailboxPass, 0, 1},
      {"rec-rename", Part::MailboxPass, false, 0, 0, 1, 0, 1, Part::MailboxPass, 0, 1},
      {"rec-placed", Part::MailboxPass, false, 0, 1, 0, 0, 1, Part::MailboxPass, 0, 1},
      // Stored, not yet deleted; deleted, but the deletion not yet made final by QUIT: the server
      // still holds the message, the next pass fetches it again and stores it no second time.
      {"rec-stored", Part::MailboxPass, false, 0, 1, 0, 0, 1, Part::MailboxPass, 0, 1},
      {"pop-quit", Part::MailboxPass, false, 0, 1, 0, 0, 1, Part::MailboxPass, 0, 1},
  };
  for (const KillPoint& at : points) {
    SCOPED_TRACE(std::string(at.point) + (at.killed == Part::ProgramEnd ? " (retry)" : ""));
    clearMessageFolder();
    for (const auto& entry : fs::directory_iterator(delivered())) fs::remove(entry.path());
    std::string received;
    if (at.killed == Part::MailboxPass) {
      received = ComposeMessageFile("", "", "Maria <maria@example.test>", AccountSettings());
      const std::string pending = received;
      std::string file = readFile(messageFolder() / pending);
      received = file.substr(file.find("DATA\r\n") + 6);
      fs::remove(messageFolder() / pending);
      writeFile(home / "incoming.eml", received);
      ASSERT_EQ(RunPeerScript("pop3_peer.py", {"deliver", "--dir", dovecot.string(), (home / "incoming.eml").string()}), 0);
    }
    if (at.pendingBefore) {
      ASSERT_FALSE(ComposeMessageFile("", "", "Bia <bia@example.test>", AccountSettings()).empty());
    }

    ASSERT_EQ(run(at.killed, at.point), SIGKILL) << "the point was never reached";
    Folder left = folder(received);
    EXPECT_EQ(left.pending, at.pending);
    EXPECT_EQ(left.sent, 0);
    EXPECT_EQ(left.stored, at.stored);
    EXPECT_EQ(left.drafts, at.drafts);
    EXPECT_EQ(deliveredMessages().size(), static_cast<std::size_t>(at.delivered));
    EXPECT_EQ(mailboxCount(), at.inMailbox);

    ASSERT_EQ(run(at.next, ""), 0);
    Folder last = folder(received);
    EXPECT_EQ(last.pending, 0);
    EXPECT_EQ(last.sent, at.sent);
    EXPECT_EQ(last.stored, at.storedAtLast);
    EXPECT_EQ(deliveredMessages().size(), static_cast<std::size_t>(at.sent)) << "sent twice, or lost";
    EXPECT_EQ(mailboxCount(), 0);
    if (at.next == Part::ProgramEnd) {
      EXPECT_EQ(last.drafts, 0) << "the start removes what a killed run left";
    }
    EXPECT_FALSE(fs::exists(journal())) << "a record outlived the mark";
  }
}

// A kill does not show a missing sync: the steps themselves are observed, in the order that makes
// each name appear only over content that is on the disk.
std::vector<std::pair<FileStep, std::string>> steps;
void record(FileStep step, const std::string& path) { steps.emplace_back(step, fs::path(path).filename()); }

TEST_F(CrashTest, MessageFilesAndTheDeliveryRecordReachTheDiskBeforeTheirNames) {
  FileSetStepObserver(record);
  const std::string pending = ComposeMessageFile("", "", "Ana <ana@example.test>", AccountSettings());
  ASSERT_FALSE(pending.empty());
  ASSERT_EQ(SendMessageFile(pending, AccountSettings(), [&] { SentJournalMarkSent(pending, pending + ".ENV"); }),
            SmtpSendResult::Sent);
  FileSetStepObserver(nullptr);

  auto at = [&](FileStep step, const std::string& name) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].first == step && steps[i].second == name) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_FALSE(steps.empty());
  const std::string draft = steps.front().second;
  EXPECT_TRUE(draft.starts_with('.')) << draft;
  EXPECT_EQ(steps.front().first, FileStep::Write);
  const int synced = at(FileStep::Sync, draft), placed = at(FileStep::Rename, pending);
  const int folderSynced = at(FileStep::SyncFolder, "folimos");
  const int recorded = at(FileStep::Sync, "sent.journal"), marked = at(FileStep::Rename, pending + ".ENV");
  EXPECT_GE(synced, 1);
  EXPECT_GT(placed, synced);
  EXPECT_EQ(folderSynced, placed + 1);
  EXPECT_GT(recorded, folderSynced);
  EXPECT_GT(marked, recorded);
  EXPECT_EQ(steps.back(), std::make_pair(FileStep::SyncFolder, std::string("folimos"))) << "the mark is synced last";
  EXPECT_EQ(deliveredMessages().size(), 1u);
}

}  // namespace
