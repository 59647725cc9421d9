// The retry of pending messages as the program ends, against the real SMTP server: messages that
// could not be sent stay pending until a later end of the program finds the server again; each
// is sent once and then marked sent.

#include <algorithm>
#include <fstream>

#include "mail/channel.h"
#include "mail/smtp.h"
#include "peer_support.h"
#include "platform/audio_out.h"
#include "platform/tempfile.h"
#include "shell/catalogue.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "support/heard.h"

namespace {

class PendingRetryTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    AudioOutUseInstant(true);
    writeSendingAccount();
  }
  void TearDown() override {
    SpeechTraceStop();
    SpeechDone();
    PeerTest::TearDown();
  }
  // A pending message for the destination, as the compose flows leave it when sending fails.
  void composePending(const std::string& destination) {
    const std::string note = MakeTempName("txt");
    std::ofstream(note, std::ios::binary) << "Para " << destination << "\r\n";
    ASSERT_FALSE(ComposeMessageFile(note, "", destination, AccountSettings()).empty());
    std::filesystem::remove(note);
  }
  ::testing::AssertionResult startServer() {
    auto started = server.start("smtp_peer.py", {"--dir", (home / "delivered").string()},
                                home / "smtp.port");
    if (started) WriteSetting("FOLIMO", "PORTASMTP", std::to_string(server.port()));
    return started;
  }
  // A run of the program that ends at once: start, then the finish with its retry.
  void runProgramEnd() {
    startProgramInTest();
    SpeechTraceStart();
    EXPECT_EQ(RunFlow([] { ProgramFinish(); }, 60), 0);
  }
  static long timesSaid(std::string_view key) { return TimesPromptPlayed(key); }
  int deliveredCount() const {
    int count = 0;
    if (!std::filesystem::exists(home / "delivered")) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(home / "delivered")) {
      count += entry.path().extension() == ".eml";
    }
    return count;
  }
  int filesEndingWith(std::string_view suffix) const {
    std::vector<std::string> files = messageFiles();
    return static_cast<int>(std::count_if(files.begin(), files.end(),
                                          [&](const std::string& f) { return f.ends_with(suffix); }));
  }
  PeerProcess server;
};

TEST_F(PendingRetryTest, MessagesWaitForTheServerAndAreSentOnceWhenItIsBack) {
  // The server's port, then the server gone: nobody answers there.
  ASSERT_TRUE(startServer());
  server.stop();
  for (const char* to : {"ana@example.test", "bia@example.test", "Caio <caio@example.test>"}) {
    composePending(to);
  }
  ASSERT_EQ(filesEndingWith(".CPR"), 3);

  runProgramEnd();
  EXPECT_EQ(timesSaid("FLENVPEN"), 1);
  EXPECT_EQ(timesSaid("FLERRCON"), 3);
  EXPECT_EQ(timesSaid("FLHAPEND"), 1);
  EXPECT_EQ(filesEndingWith(".CPR"), 3);

  ASSERT_TRUE(startServer());
  runProgramEnd();
  EXPECT_EQ(timesSaid("FLERRCON"), 0);
  EXPECT_EQ(timesSaid("FLHAPEND"), 0);
  EXPECT_EQ(filesEndingWith(".CPR"), 0);
  EXPECT_EQ(filesEndingWith(".CPR.ENV"), 3);
  EXPECT_EQ(deliveredCount(), 3);

  // Nothing is pending any more: the next end sends nothing and says nothing about it.
  runProgramEnd();
  EXPECT_EQ(timesSaid("FLENVPEN"), 0);
  EXPECT_EQ(deliveredCount(), 3);
}

TEST_F(PendingRetryTest, RegressionRenameThatFailsAfterTheServerAcceptedIsSaidAndNeverSendsTheMessageAgain) {
  ASSERT_TRUE(startServer());
  composePending("ana@example.test");
  const std::string pending = messageFiles().at(0);
  // A folder holds the sent name: the rename cannot be done, at this end or the next.
  const std::filesystem::path taken = messageFolder() / (pending + ".ENV");
  std::filesystem::create_directories(taken / "inside");
  for (int end = 1; end <= 2; ++end) {
    SCOPED_TRACE("end " + std::to_string(end));
    runProgramEnd();
    EXPECT_EQ(timesSaid("FLNMARCA"), 1);
    EXPECT_EQ(deliveredCount(), 1);
    EXPECT_EQ(filesEndingWith(".CPR"), 1);
  }
  std::filesystem::remove_all(taken);
  runProgramEnd();
  EXPECT_EQ(timesSaid("FLNMARCA"), 0);
  EXPECT_EQ(deliveredCount(), 1);
  EXPECT_EQ(messageFiles(), std::vector<std::string>{pending + ".ENV"});
  EXPECT_FALSE(std::filesystem::exists(home / "config" / "Tecora" / "sent.journal"));
}

TEST_F(PendingRetryTest, ServerDroppingTheConnectionInTheMiddleOfTheDataKeepsTheMessagePending) {
  const std::vector<ScriptRule> dropsInData = {
      {"HELO", "250 ok\r\n"}, {"MAIL", "250 ok\r\n"}, {"RCPT", "250 ok\r\n"},
      {"DATA", "354 go\r\n"}, {"Content-Type: text/plain", "", true}};
  ASSERT_TRUE(StartScriptedPeer(server, home / "script", "220 hi\r\n", dropsInData));
  WriteSetting("FOLIMO", "PORTASMTP", std::to_string(server.port()));
  composePending("ana@example.test");
  runProgramEnd();
  EXPECT_EQ(filesEndingWith(".CPR"), 1);
  EXPECT_EQ(filesEndingWith(".ENV"), 0);
  EXPECT_EQ(timesSaid("FLHAPEND"), 1);
}

}  // namespace
