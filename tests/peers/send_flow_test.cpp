// The sending step of the compose flows: confirmation, the pending file, the note and sound
// files, and the sent mark.

#include <fstream>

#include "mail/smtp.h"
#include "peer_support.h"
#include "platform/clock.h"
#include "platform/tempfile.h"
#include "shell/send.h"
#include "shell/settings.h"

namespace {

const std::vector<ScriptRule> acceptingServer = {{"HELO", "250 ok\r\n"},     {"MAIL", "250 ok\r\n"},
                                                 {"RCPT", "250 ok\r\n"},     {"DATA", "354 go\r\n"},
                                                 {".$", "250 queued\r\n"}, {"QUIT", "221 bye\r\n", true}};

class SendFlowTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    note = MakeTempName("txt");
    sound = MakeTempName("mp3");
    std::ofstream(note, std::ios::binary) << "Ol\xE1\r\n";
    std::ofstream(sound, std::ios::binary) << std::string(1000, '\x55');
  }
  void TearDown() override {
    std::filesystem::remove(note);
    std::filesystem::remove(sound);
    PeerTest::TearDown();
  }
  void serve(const std::string& greeting, const std::vector<ScriptRule>& rules) {
    ASSERT_TRUE(StartScriptedPeer(peer, home / "script", greeting, rules));
    AccountSettings().smtpPort = peer.port();
  }
  bool send(std::vector<std::function<void()>> keys) {
    KeysOnDemand(std::move(keys));
    bool sent = false;
    EXPECT_EQ(RunFlow([&] { sent = SendMessage(note, sound, "maria@example.test"); }), FlowReturned);
    return sent;
  }
  static std::string screen() {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += ScreenLine(row) + "\n";
    return text;
  }
  static std::string stemAt(const LocalDateTime& at) {
    return "maria@example.test em " + TwoDigits(at.day) + "-" + TwoDigits(at.month) + "-" +
           std::to_string(at.year) + " - " + TwoDigits(at.hour) + "." + TwoDigits(at.minute);
  }
  std::string note, sound;
  PeerProcess peer;
};

TEST_F(SendFlowTest, ConfirmedMessageIsSentMarkedSentAndItsFilesRemoved) {
  serve("220 hi\r\n", acceptingServer);
  EXPECT_TRUE(send({[] { TypeText("s"); }}));
  std::vector<std::string> files = messageFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with(".ENV"));
  EXPECT_FALSE(std::filesystem::exists(note));
  EXPECT_FALSE(std::filesystem::exists(sound));
}

TEST_F(SendFlowTest, AnotherMessageOfTheSameMinuteGetsAFreeName) {
  serve("220 hi\r\n", acceptingServer);
  LocalDateTime now = LocalNow();
  for (const std::string& stem : {stemAt(now), stemAt(now) + " (2)"}) {
    writeFile(messageFolder() / (stem + ".ENV"), "earlier");
  }
  EXPECT_TRUE(send({[] { TypeText("s"); }}));
  EXPECT_EQ(readFile(messageFolder() / (stemAt(now) + ".ENV")), "earlier");
  EXPECT_EQ(messageFiles().size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(messageFolder() / (stemAt(now) + " (3).ENV")) ||
              LocalNow().minute != now.minute);
}

TEST_F(SendFlowTest, NotConfirmedLeavesEverythingAsItWas) {
  EXPECT_FALSE(send({[] { TypeText("n"); }}));
  EXPECT_NE(screen().find("Desistiu..."), std::string::npos) << screen();
  EXPECT_TRUE(messageFiles().empty());
  EXPECT_TRUE(std::filesystem::exists(note));
  EXPECT_TRUE(std::filesystem::exists(sound));
}

TEST_F(SendFlowTest, ServerFailureKeepsThePendingFileAndWaitsForEnter) {
  serve("554 not now\r\n", {});
  bool askedForEnter = false;
  EXPECT_FALSE(send({[] { TypeText("s"); }, [&] {
                       askedForEnter = true;
                       PressKey(SDLK_RETURN);
                     }}));
  EXPECT_TRUE(askedForEnter);
  std::vector<std::string> files = messageFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with(".CPR"));
  EXPECT_NE(screen().find("Erro de conex\xE3o com servidor\nO folimo continua pendente e ser\xE1 enviado depois.\nAperte enter..."), std::string::npos)
      << screen();
  // The pending file holds the whole message now, so the note and the sound can go.
  EXPECT_FALSE(std::filesystem::exists(note));
  EXPECT_FALSE(std::filesystem::exists(sound));
}

TEST_F(SendFlowTest, RegressionAcceptanceInjectedBeforeTlsIsNotReportedAsSent) {
  AccountSettings().smtpStartTls = true;
  AccountSettings().login = "joao";
  AccountSettings().password = "segredo";
  serve("220 hi\r\n", StartTlsServerRefusingMail(InjectedAcceptance));
  bool askedForEnter = false;
  EXPECT_FALSE(send({[] { TypeText("s"); }, [&] {
                       askedForEnter = true;
                       PressKey(SDLK_RETURN);
                     }}));
  EXPECT_TRUE(askedForEnter);
  std::vector<std::string> files = messageFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with(".CPR"));
  EXPECT_NE(screen().find("500 TLS error\nN\xE3o consegui uma conex\xE3o segura com o servidor.\n"
                          "O folimo continua pendente e ser\xE1 enviado depois.\nAperte enter..."),
            std::string::npos)
      << screen();
  EXPECT_EQ(ScriptedPeerLog(home / "script"), (std::vector<std::string>{"HELO ZORP", "STARTTLS"}));
}

TEST_F(SendFlowTest, MessageThatCannotBeComposedKeepsTheSound) {
  std::filesystem::remove(note);  // the note vanished: the message cannot be written whole
  EXPECT_FALSE(send({[] { TypeText("s"); }}));
  EXPECT_TRUE(messageFiles().empty());
  EXPECT_TRUE(std::filesystem::exists(sound));
  EXPECT_NE(screen().find("Erro de grava\xE7\xE3o de arquivo."), std::string::npos) << screen();
}

}  // namespace
