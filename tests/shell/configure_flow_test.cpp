// The configuration menu behind C and the account dialogue, driven by keys.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "console/suite_ini.h"
#include "platform/base64.h"
#include "shell/catalogue.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "support/flow.h"

namespace {

class ConfigureFlowTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AccountSettings() = Account{};
  }
  std::string iniText() const {
    std::ifstream in(std::filesystem::path(Home()) / "config" / "Tecora" / "Tecora.ini",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string screen() {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += ScreenLine(row) + "\n";
    return text;
  }
  static std::function<void()> key(SDL_Keycode code) {
    return [code] { PressKey(code); };
  }
  static std::function<void()> text(std::string utf8) {
    return [utf8] { TypeText(utf8); };
  }
};

TEST_F(ConfigureFlowTest, SiblingAccountIsTakenAndSavedWithThePasswordSealed) {
  WriteSetting("LUPINETA", "NOMEUSUARIO", "Ana");
  WriteSetting("LUPINETA", "SERVIDORSMTP", "smtp.example.test");
  WriteSetting("LUPINETA", "PORTASMTP", "587");
  WriteSetting("LUPINETA", "SMTPCOMTLS", "SIM");
  WriteSetting("LUPINETA", "SCCV", Base64EncodeText("antiga"));
  // C, S to the sibling question, Esc leaves the form as loaded, then the new password.
  KeysOnDemand({text("c"), text("s"), key(SDLK_ESCAPE), text("nova senha"), key(SDLK_RETURN)});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);

  EXPECT_NE(screen().find("Fim da configura\xE7\xE3o"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("nova senha"), std::string::npos) << screen();
  EXPECT_EQ(SuiteIniRead("FOLIMO", "NOMEUSUARIO"), "Ana");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "PORTASMTP"), "587");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SMTPCOMTLS"), "SIM");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "DIRFOLIMOS"), "c:\\kalimu\\folimos");
  EXPECT_EQ(iniText().find("nova senha"), std::string::npos);
  EXPECT_EQ(iniText().find(Base64EncodeText("nova senha")), std::string::npos);
  AccountSettings() = Account{};
  LoadSettings("FOLIMO");
  EXPECT_EQ(AccountSettings().password, "nova senha");
}

TEST_F(ConfigureFlowTest, EnterAtThePasswordStoresAnEmptyPassword) {
  WriteSetting("FOLIMO", "SCCV", Base64EncodeText("antiga"));
  KeysOnDemand({text("c"), text("n"), key(SDLK_ESCAPE), key(SDLK_RETURN)});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SCCV"), "");
}

TEST_F(ConfigureFlowTest, EachKeyOfThePasswordIsAClickNeverItsLetter) {
  SpeechTraceStart();
  KeysOnDemand({text("c"), text("n"), key(SDLK_ESCAPE), text("xyz"), key(SDLK_BACKSPACE), key(SDLK_RETURN)});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  const std::vector<std::string> trace = SpeechTrace();
  SpeechTraceStop();
  const auto prompt = std::find(trace.begin(), trace.end(), "text " + MessageText("FLINFSEN"));
  ASSERT_NE(prompt, trace.end()) << ::testing::PrintToString(trace);
  const std::vector<std::string> afterPrompt(prompt + 1, trace.end());
  EXPECT_EQ(std::count(afterPrompt.begin(), afterPrompt.end(), "click"), 4);  // x, y, z, backspace
  for (const char* letter : {"sound _120", "sound _121", "sound _122"}) {
    EXPECT_EQ(std::count(afterPrompt.begin(), afterPrompt.end(), letter), 0) << letter;
  }
  for (const std::string& entry : afterPrompt) EXPECT_EQ(entry.find("xy"), std::string::npos) << entry;
  AccountSettings() = Account{};
  LoadSettings("FOLIMO");
  EXPECT_EQ(AccountSettings().password, "xy");
}

TEST_F(ConfigureFlowTest, EscAtTheSiblingQuestionChangesNothing) {
  KeysOnDemand({text("c"), key(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  EXPECT_NE(screen().find("Desistiu..."), std::string::npos) << screen();
  EXPECT_EQ(iniText().find("[FOLIMO]"), std::string::npos);
}

TEST_F(ConfigureFlowTest, F1ListsTheOptionsAndAsksAgainWithoutComplaint) {
  std::string asked;  // the screen when the question comes again
  KeysOnDemand({key(SDLK_F1), [&] {
                  asked = screen();
                  PressKey(SDLK_ESCAPE);
                }});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  EXPECT_NE(asked.find("As op\xE7\xF5" "es s\xE3o:\n\nC - configurar usu\xE1rio\n"), std::string::npos)
      << asked;
  EXPECT_NE(asked.find("P - n\xEDvel de pontua\xE7\xE3o\n"), std::string::npos) << asked;
  EXPECT_EQ(asked.find("Op\xE7\xE3o inv\xE1lida"), std::string::npos) << asked;
}

// P offers the four levels, the current one said first; the one chosen is written and the voice
// reads with it at once. Esc in the list changes nothing.
TEST_F(ConfigureFlowTest, PChoosesThePunctuationLevelByEar) {
  SpeechTraceStart();
  KeysOnDemand({text("p"), key(SDLK_DOWN), key(SDLK_RETURN)});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  const std::vector<std::string> heard = SpeechTrace();
  SpeechTraceStop();
  EXPECT_EQ(SuiteIniRead("TRADUTOR", "PONTUACAO"), "ALGUMA");
  EXPECT_EQ(SpeechPunctuationLevel(), PunctuationLevel::Some);
  const auto said = [&](std::string_view key) {
    return std::count(heard.begin(), heard.end(), "text " + MessageText(key));
  };
  EXPECT_EQ(said("FLNIVPON"), 2);  // before the choice with the level in use, after it with the new one
  EXPECT_EQ(said("FLPONTOD"), 1);
  EXPECT_EQ(said("FLPONALG"), 2);  // its item in the list, then the confirmation

  KeysOnDemand({text("p"), key(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  EXPECT_EQ(SuiteIniRead("TRADUTOR", "PONTUACAO"), "ALGUMA");
  EXPECT_NE(screen().find("Desistiu..."), std::string::npos) << screen();
}

TEST_F(ConfigureFlowTest, OtherKeyIsInvalid) {
  std::string asked;
  KeysOnDemand({text("x"), [&] {
                  asked = screen();
                  PressKey(SDLK_ESCAPE);
                }});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  EXPECT_NE(asked.find("Op\xE7\xE3o inv\xE1lida, F1 ajuda."), std::string::npos) << asked;
}

}  // namespace
