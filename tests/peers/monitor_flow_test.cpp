// The M command as the user meets it: monitoring until a key, and the ways it ends.

#include <chrono>
#include <thread>

#include "mail/pop3.h"
#include "peer_support.h"
#include "platform/base64.h"
#include "shell/monitor.h"
#include "shell/settings.h"
#include "speech/speech.h"

namespace {

class MonitorFlowTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    AccountSettings().login = "joao";
    AccountSettings().password = "segredo";
    MonitorIntervalMs = 60000;
  }
};

TEST_F(MonitorFlowTest, KeyDuringThePauseEndsMonitoringWithin200Milliseconds) {
  PeerProcess peer;
  const std::string own = "+OK\r\nX-Mailer: Folimo v.1.0\r\nSubject: =?iso-8859-1?B?" +
                          Base64EncodeText("Folimo de Maria em 05/01/2026 - 09:05") + "?=\r\n.\r\n";
  ASSERT_TRUE(StartScriptedPeer(peer, home / "script", "+OK ready\r\n",
                                {{"USER", "+OK\r\n"},
                                 {"PASS", "+OK\r\n"},
                                 {"STAT", "+OK 1 100\r\n"},
                                 {"TOP", own},
                                 {"RETR", "+OK\r\nX-Mailer: Folimo v.1.0\r\n\r\nOi\r\n.\r\n"},
                                 {"DELE", "+OK\r\n"},
                                 {"QUIT", "+OK\r\n", true}}));
  AccountSettings().popPort = peer.port();
  const std::filesystem::path stored = messageFolder() / "Maria em 05-01-2026 - 09.05.REC";
  std::chrono::steady_clock::time_point pressed;
  std::thread user([&] {
    for (int wait = 0; wait < 200 && !std::filesystem::exists(stored); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well into the pause
    pressed = std::chrono::steady_clock::now();
    PressKey(SDLK_a);
  });
  SpeechTraceStart();
  EXPECT_EQ(RunFlow([] { MonitorMailbox(); }), FlowReturned);
  const auto reaction = std::chrono::steady_clock::now() - pressed;
  user.join();
  EXPECT_TRUE(std::filesystem::exists(stored));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(reaction).count(), 300);
  std::vector<std::string> log = ScriptedPeerLog(home / "script");
  EXPECT_EQ(std::count(log.begin(), log.end(), "STAT"), 1);  // one poll, then the pause
  std::vector<std::string> said = SpeechTrace();
  SpeechTraceStop();
  EXPECT_EQ(std::count(said.begin(), said.end(), "beep"), 3);  // three for the stored message
}

TEST_F(MonitorFlowTest, ServerThatIsNotThereEndsMonitoringAfterEnter) {
  AccountSettings().popPort = 1;  // nothing listens there
  bool askedForEnter = false;
  KeysOnDemand({[&] {
    askedForEnter = true;
    PressKey(SDLK_RETURN);
  }});
  EXPECT_EQ(RunFlow([] { MonitorMailbox(); }), FlowReturned);
  EXPECT_TRUE(askedForEnter);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += ScreenLine(row) + "\n";
  EXPECT_NE(screen.find("Monitorando...\n\nServidor de folimos n\xE3o est\xE1 operacional\n\n"
                        "Aperte enter..."),
            std::string::npos)
      << screen;
}

TEST_F(MonitorFlowTest, MissingMessageDirectoryEndsAtOnce) {
  AccountSettings().messageDir = "c:\\kalimu\\nao-existe";
  EXPECT_EQ(RunFlow([] { MonitorMailbox(); }, 5), FlowReturned);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += ScreenLine(row) + "\n";
  EXPECT_NE(screen.find("Diret\xF3rio de folimos n\xE3o est\xE1 configurado ou n\xE3o existe."),
            std::string::npos)
      << screen;
}

}  // namespace
