// The sign-in by address (E of the configuration menu), driven by keys: a provider that takes
// the account's password, one that wants an app password made in the browser, one that takes
// only OAuth, an unknown domain, bad addresses, Esc at every question.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "mail/trace.h"
#include "shell/catalogue.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "support/flow.h"
#include "widgets/screen_review.h"

namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::function<void()>>;

class SignInFlow : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AccountSettings() = Account{};
    browserRecord = (fs::path(Home()) / "browser.txt").string();
    const fs::path browser = fs::path(Home()) / "browser";
    fs::create_directories(Home());
    // Stands for the browser: writes the address it was given.
    std::ofstream(browser) << "#!/bin/sh\necho \"$1\" > " << browserRecord << ".tmp\nmv " << browserRecord
                           << ".tmp " << browserRecord << "\n";
    fs::permissions(browser, fs::perms::owner_all);
    WriteSetting("TECORA", "PROG.HTM", browser.string());
  }
  std::string iniText() const {
    std::ifstream in(fs::path(Home()) / "config" / "Tecora" / "Tecora.ini", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // What the browser was asked to open; waits for it up to 10 s, empty when it never was.
  std::string openedPage() const {
    for (int i = 0; i < 1000 && !fs::exists(browserRecord); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(browserRecord);
    std::string page;
    std::getline(in, page);
    return page;
  }
  static std::string screen() {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += ScreenLine(row) + "\n";
    return text;
  }
  // Runs the configuration menu on the steps, E first, and answers what was said.
  std::vector<std::string> signIn(Steps steps) {
    steps.insert(steps.begin(), text("e"));
    SpeechTraceStart();
    KeysOnDemand(std::move(steps));
    EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
    std::vector<std::string> heard = SpeechTrace();
    SpeechTraceStop();
    return heard;
  }
  static long said(const std::vector<std::string>& heard, std::string_view text) {
    return std::count(heard.begin(), heard.end(), "text " + std::string(text));
  }
  static long saidKey(const std::vector<std::string>& heard, std::string_view key) { return said(heard, MessageText(key)); }
  static std::function<void()> key(SDL_Keycode code, unsigned modifiers = KMOD_NONE) {
    return [code, modifiers] { PressKey(code, modifiers); };
  }
  static std::function<void()> text(std::string utf8) {
    return [utf8] { TypeText(utf8); };
  }
  static std::function<void()> paste(std::string clipboard, SDL_Keycode code, unsigned modifiers) {
    return [clipboard, code, modifiers] {
      ConsoleCopyText(clipboard);
      PressKey(code, modifiers);
    };
  }
  std::string browserRecord;
};

TEST_F(SignInFlow, APasswordProviderGetsItsServersAndTheTypedPasswordSealed) {
  const auto heard = signIn({text("ana@UOL.com.br"), key(SDLK_RETURN), text("minha senha"), key(SDLK_RETURN)});
  EXPECT_EQ(said(heard, "UOL."), 1);
  EXPECT_EQ(saidKey(heard, "FLVAIPRE"), 1);
  EXPECT_EQ(saidKey(heard, "FLFIMCNF"), 1);
  const struct {
    const char* key;
    const char* value;
  } written[] = {{"ENDERUSUARIO", "ana@uol.com.br"}, {"CONTAUSUARIO", "ana@uol.com.br"},
                 {"SERVIDORSMTP", "smtps.uol.com.br"}, {"PORTASMTP", "587"},
                 {"SMTPCOMTLS", "SIM"}, {"SMTPCOMSSL", "N\xC3O"},
                 {"SMTPCOMSENHA", "SIM"}, {"SERVIDORPOP3", "pop3.uol.com.br"},
                 {"PORTAPOP3", "995"}, {"USASSL", "SIM"}};
  for (const auto& entry : written) EXPECT_EQ(SuiteIniRead("FOLIMO", entry.key), entry.value) << entry.key;
  // Typed keys are clicks; the password is never heard, seen or stored readable.
  EXPECT_GE(std::count(heard.begin(), heard.end(), "click"), 11);
  for (const std::string& entry : heard) EXPECT_EQ(entry.find("senha "), std::string::npos) << entry;
  EXPECT_EQ(screen().find("minha"), std::string::npos) << screen();
  EXPECT_EQ(iniText().find("minha"), std::string::npos);
  AccountSettings() = Account{};
  LoadSettings("FOLIMO");
  EXPECT_EQ(AccountSettings().password, "minha senha");  // a password keeps its blanks
}

// The page opens in the browser when the user is ready; the app password is pasted in two
// pieces, with Ctrl+V and with Shift+Insert, its blanks and line ends dropped, and each paste
// says how many characters arrived. Coming back from the browser says what is missing.
TEST_F(SignInFlow, AnAppPasswordProviderOpensItsPageAndTakesThePastedPassword) {
  const auto heard = signIn({text("Maria@GMAIL.com"), key(SDLK_RETURN), key(SDLK_RETURN),
                             [] {
                               PushFocus(false);
                               PushFocus(true);
                               ConsoleCopyText("abcd efgh\r\n ijkl");
                               PressKey(SDLK_v, KMOD_CTRL);
                             },
                             paste("mnop", SDLK_INSERT, KMOD_SHIFT), key(SDLK_RETURN)});
  EXPECT_EQ(openedPage(), "https://myaccount.google.com/apppasswords");
  EXPECT_EQ(said(heard, "Gmail."), 1);
  EXPECT_EQ(saidKey(heard, "FLOAUIND"), 1);  // no OAuth sign-in here: the app password instead
  EXPECT_EQ(saidKey(heard, "FLVAIAPP"), 1);
  EXPECT_EQ(saidKey(heard, "FLVOLTOU"), 1);
  EXPECT_EQ(said(heard, "12" + MessageText("FLCHEGOU")), 1);
  EXPECT_EQ(said(heard, "4" + MessageText("FLCHEGOU")), 1);
  EXPECT_EQ(SuiteIniRead("FOLIMO", "ENDERUSUARIO"), "Maria@gmail.com");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SERVIDORSMTP"), "smtp.gmail.com");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "PORTASMTP"), "465");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SMTPCOMSSL"), "SIM");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SMTPCOMTLS"), "N\xC3O");
  EXPECT_EQ(screen().find("abcd"), std::string::npos) << screen();
  AccountSettings() = Account{};
  LoadSettings("FOLIMO");
  EXPECT_EQ(AccountSettings().password, "abcdefghijklmnop");
}

// The screen review while the password is typed reads the question again (here the screen's
// copy), never the password: its cells hold stars. Leaving the review, typing goes on.
TEST_F(SignInFlow, TheReviewAtThePasswordRepeatsTheQuestionNeverThePassword) {
  ConsoleSetReviewHandler(ScreenReview);
  ConsoleCopyText("");
  const auto heard = signIn({text("ana@uol.com.br"), key(SDLK_RETURN), text("abc"), key(SDLK_F9, KMOD_CTRL | KMOD_ALT),
                             key(SDLK_c, KMOD_CTRL), key(SDLK_ESCAPE), text("d"), key(SDLK_RETURN)});
  ConsoleSetReviewHandler(nullptr);
  const std::string copy = ConsolePasteText(4096);
  EXPECT_NE(copy.find(MessageText("FLINFSEN") + "***"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("abc"), std::string::npos) << copy;
  AccountSettings() = Account{};
  LoadSettings("FOLIMO");
  EXPECT_EQ(AccountSettings().password, "abcd");
}

TEST_F(SignInFlow, EscAtEveryQuestionChangesNothing) {
  WriteSetting("FOLIMO", "SERVIDORSMTP", "smtp.antigo.example");
  WriteSetting("FOLIMO", "ENDERUSUARIO", "antigo@antigo.example");
  const std::string before = iniText();
  const Steps gmail = {text("maria@gmail.com"), key(SDLK_RETURN)};
  const Steps uol = {text("ana@uol.com.br"), key(SDLK_RETURN)};
  const struct {
    const char* where;
    Steps steps;
  } cases[] = {
      {"address", {key(SDLK_ESCAPE)}},
      {"address, empty", {key(SDLK_RETURN)}},
      {"before the page opens", {gmail[0], gmail[1], key(SDLK_ESCAPE)}},
      {"app password", {gmail[0], gmail[1], key(SDLK_RETURN), text("abc"), key(SDLK_ESCAPE)}},
      {"password", {uol[0], uol[1], text("abc"), key(SDLK_ESCAPE)}},
  };
  for (const auto& c : cases) {
    const auto heard = signIn(c.steps);
    EXPECT_EQ(saidKey(heard, "FLDESIST"), 1) << c.where;
    EXPECT_EQ(iniText(), before) << c.where;
  }
  EXPECT_EQ(AccountSettings().smtpHost, "");  // the account in memory is untouched as well
}

TEST_F(SignInFlow, AnUnknownDomainGoesOnToTheAccountFormWithTheAddress) {
  const auto heard = signIn({text("ana@Exemplo.com.br."), key(SDLK_RETURN), text("n"), key(SDLK_ESCAPE),
                             text("x"), key(SDLK_RETURN)});
  EXPECT_EQ(saidKey(heard, "FLSEMPRV"), 1);
  EXPECT_EQ(saidKey(heard, "FLPGCART"), 1);  // the form's own first question follows
  EXPECT_EQ(SuiteIniRead("FOLIMO", "ENDERUSUARIO"), "ana@exemplo.com.br");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "CONTAUSUARIO"), "ana@exemplo.com.br");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SERVIDORSMTP"), "");
}

// Without OAuth in this build, an OAuth-only provider is told and nothing is asked or stored.
TEST_F(SignInFlow, AnOAuthOnlyProviderSaysWhatTheUserCanDo) {
  for (const char* address : {"ana@hotmail.com", "ana@empresa.onmicrosoft.com"}) {
    const auto heard = signIn({text(address), key(SDLK_RETURN)});
    EXPECT_EQ(saidKey(heard, "FLOAUIND"), 1) << address;
    EXPECT_EQ(saidKey(heard, "FLOAUSEM"), 1) << address;
    EXPECT_EQ(saidKey(heard, "FLINFSEN") + saidKey(heard, "FLCOLSEN") + saidKey(heard, "FLDESIST"), 0) << address;
  }
  EXPECT_EQ(iniText().find("[FOLIMO]"), std::string::npos);
}

// A provider without POP3 keeps SMTP and says that mail will not come in.
TEST_F(SignInFlow, AProviderWithoutPop3KeepsSending) {
  const auto heard = signIn({text("ana@icloud.com"), key(SDLK_RETURN), key(SDLK_RETURN),
                             paste("abcd-efgh-ijkl-mnop", SDLK_v, KMOD_CTRL), key(SDLK_RETURN)});
  EXPECT_EQ(saidKey(heard, "FLSEMPOP"), 1);
  EXPECT_EQ(saidKey(heard, "FLOAUIND"), 0);
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SERVIDORSMTP"), "smtp.mail.me.com");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SMTPCOMTLS"), "SIM");
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SERVIDORPOP3"), "");
}

TEST_F(SignInFlow, WhatIsNoAddressIsToldAndAskedAgain) {
  // 300 characters of a well-formed address, typed in runs of 30 (within what the key queue
  // holds): the line keeps 255 of them, one more than an address can have.
  std::string address = "ana@";
  while (address.size() < 300) address += std::string(49, 'b') + ".";
  address = address.substr(0, 296) + ".com";
  Steps tooLong;
  for (std::size_t at = 0; at < address.size(); at += 30) tooLong.push_back(text(address.substr(at, 30)));
  for (Steps typed : {Steps{text("maria.gmail.com")}, Steps{text("maria@ana@gmail.com")}, tooLong}) {
    typed.push_back(key(SDLK_RETURN));
    typed.push_back(key(SDLK_ESCAPE));
    const auto heard = signIn(typed);
    EXPECT_EQ(saidKey(heard, "FLENDINV"), 1);
    EXPECT_EQ(saidKey(heard, "FLENTEND"), 2);
    EXPECT_EQ(saidKey(heard, "FLDESIST"), 1);
  }
}

// A user's copy of the presets with a broken entry: the entry is noted once in the trace, the
// other one still signs in.
TEST_F(SignInFlow, ABrokenPresetIsNotedOnceAndTheOthersWork) {
  fs::create_directories(fs::path(Home()) / "root" / "kalimu");
  std::ofstream(fs::path(Home()) / "root" / "kalimu" / "provedores.ini", std::ios::binary)
      << "[QUEBRADO]\r\nNOME=Quebrado\r\nDOMINIOS=quebrado.example\r\nSMTP=smtp.quebrado.example\r\n"
      << "[BOM]\r\nNOME=Bom\r\nDOMINIOS=bom.example\r\nSMTP=smtp.bom.example 587 starttls\r\n"
      << "POP3=pop.bom.example 995 ssl\r\nIMAP=imap.bom.example 993 ssl\r\nENTRADA=senha\r\n"
      << "FONTE=https://ajuda.bom.example/\r\nLIDO_EM=2027-01-01\r\nVERIFICADO=nao\r\n";
  DebugTrace = true;
  std::string shown;
  const auto heard = signIn({text("ana@bom.example"), key(SDLK_RETURN), [&] {
                               shown = screen();
                               TypeText("s");
                             },
                             key(SDLK_RETURN)});
  DebugTrace = false;
  EXPECT_EQ(said(heard, "Bom."), 1);
  const std::string note = "---provedores: entrada QUEBRADO ignorada, SMTP malformado";
  ASSERT_NE(shown.find(note), std::string::npos) << shown;
  EXPECT_EQ(shown.find(note, shown.find(note) + 1), std::string::npos) << shown;
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SERVIDORSMTP"), "smtp.bom.example");
}

}  // namespace
