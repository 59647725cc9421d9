#include "shell/settings.h"

#include <cstdint>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/base64.h"
#include "platform/secret.h"
#include "shell/catalogue.h"
#include "shell/hidden_line.h"
#include "shell/sign_in.h"
#include "shell/volume_test.h"
#include "speech/speech.h"
#include "store/message_dir.h"
#include "widgets/form.h"
#include "widgets/popup.h"

namespace {

constexpr std::string_view OwnSection = "FOLIMO";
constexpr std::size_t MaxTextLength = 255;
constexpr int DefaultPopPort = 110;
constexpr int DefaultSmtpPort = 25;
constexpr std::string_view DefaultMessageDir = "c:\\kalimu\\folimos";
constexpr std::string_view Yes = "SIM";
constexpr std::string_view No = "N\xC3O";  // "NÃO" in Windows-1252
constexpr int TextFieldLength = 40;
constexpr int FolderFieldLength = 80;
// The keys of the configuration menu, one per popup item.
constexpr std::string_view MenuKeys = "CMPE\x1B";

Account account;

std::string readText(std::string_view section, std::string_view key) {
  std::string value = SuiteIniRead(section, key);
  if (value.size() > MaxTextLength) value.resize(MaxTextLength);
  return value;
}

// A port is a whole decimal number; one that no TCP port can have is as unusable as a word.
int readPort(std::string_view section, std::string_view key, int fallback) {
  const std::optional<int> port = SuiteIniReadNumber(section, key);
  return port && *port > 0 && *port <= UINT16_MAX ? *port : fallback;
}

bool readFlag(std::string_view section, std::string_view key) {
  std::string value = SuiteIniRead(section, key);
  return !value.empty() && value.front() == 'S';
}

// The stored form is base64 of the protected password; older files and the sibling program's
// section hold base64 of the password itself.
std::string readPassword(std::string_view section) {
  std::string stored = SuiteIniRead(section, "SCCV");
  std::string bytes = Base64DecodeText(stored);
  if (bytes.empty()) return {};
  std::string password;
  if (!SecretUnprotect(bytes, password)) password = bytes;
  if (password.size() > MaxTextLength) password.resize(MaxTextLength);
  return password;
}

// Never the password in clear: when it cannot be protected, nothing is stored and the
// password lasts only for this run.
std::string protectedPassword() {
  std::string sealed;
  if (account.password.empty() || !SecretProtect(account.password, sealed)) return {};
  return Base64EncodeText(sealed);
}

void writeFlag(std::string_view key, bool value) {
  SuiteIniWrite(OwnSection, key, value ? Yes : No);
}

std::uint8_t chooseFromPopup() {
  PopupOpen(ConsoleWhereX(), ConsoleWhereY(), 40, static_cast<int>(MenuKeys.size()), 4);
  MenuAddMessage("FLCF_C");
  MenuAddMessage("FLCF_M");
  MenuAddMessage("FLCF_P");
  MenuAddMessage("FLCF_E");
  MenuAddMessage("FLOP_ESC");
  int chosen = PopupRun();
  if (chosen < 1) return KeyByteEscape;
  std::uint8_t key = static_cast<std::uint8_t>(MenuKeys[chosen - 1]);
  if (key != KeyByteEscape) ConsoleWrite(std::string(1, static_cast<char>(key)));
  return key;
}

}  // namespace

Account& AccountSettings() { return account; }

void LoadSettings(std::string_view section) {
  account.password.clear();
  account.smtpHost = readText(section, "SERVIDORSMTP");
  account.userName = readText(section, "NOMEUSUARIO");
  account.userAddress = readText(section, "ENDERUSUARIO");
  account.login = readText(section, "CONTAUSUARIO");
  account.password = readPassword(section);
  account.popHost = readText(section, "SERVIDORPOP3");
  account.popPort = readPort(section, "PORTAPOP3", DefaultPopPort);
  account.popTls = readFlag(section, "USASSL");
  account.smtpPort = readPort(section, "PORTASMTP", DefaultSmtpPort);
  account.smtpImplicitTls = readFlag(section, "SMTPCOMSSL");
  account.smtpAuth = readFlag(section, "SMTPCOMSENHA");
  account.smtpStartTls = readFlag(section, "SMTPCOMTLS");
  account.messageDir = readText(section, "DIRFOLIMOS");
  if (account.messageDir.empty()) account.messageDir = DefaultMessageDir;
}

void NameUnknownUser() {
  if (account.userName.empty()) account.userName = "Desconhecido";
}

void WriteNewUserSettings() {
  SuiteIniWrite("TRADUTOR", "PONTUACAO", PunctuationLevelSetting(PunctuationLevel::Some));
}

void SaveSettings() {
  SuiteIniWrite(OwnSection, "NOMEUSUARIO", account.userName);
  SuiteIniWrite(OwnSection, "ENDERUSUARIO", account.userAddress);
  SuiteIniWrite(OwnSection, "CONTAUSUARIO", account.login);
  SuiteIniWrite(OwnSection, "SCCV", protectedPassword());
  SuiteIniWrite(OwnSection, "SERVIDORPOP3", account.popHost);
  SuiteIniWrite(OwnSection, "PORTAPOP3", std::to_string(account.popPort));
  writeFlag("USASSL", account.popTls);
  SuiteIniWrite(OwnSection, "SERVIDORSMTP", account.smtpHost);
  SuiteIniWrite(OwnSection, "PORTASMTP", std::to_string(account.smtpPort));
  writeFlag("SMTPCOMSENHA", account.smtpAuth);
  writeFlag("SMTPCOMSSL", account.smtpImplicitTls);
  writeFlag("SMTPCOMTLS", account.smtpStartTls);
  SuiteIniWrite(OwnSection, "DIRFOLIMOS", account.messageDir);
  FlushKeys();
  ConsoleWriteLn();
  CreateMissingMessageDirectory();
  SayMessage("FLFIMCNF", 2);
}

void CreateMissingMessageDirectory() {
  if (CreateMessageDirectory(account.messageDir)) SayMessage("FLDIRCRI", 1);
}

void ConfigMenu() {
  ShowHeader(true);
  for (;;) {
    ConsoleGotoXY(1, 5);
    ConsoleSetBackColor(5);
    SayMessage("FLOPCCNF", 0);
    ConsoleSetBackColor(0);
    ConsoleClearToEol();
    std::uint8_t key = 0, extended = 0;
    ReadKeySpoken(key, extended);
    bool listed = false;
    if (key == 0 && extended == ExtendedF1) {
      ClearBelowCursor();
      ConsoleWriteLn();
      SayMessage("FLOPSAO", 2);
      SayMessage("FLCF_C", 1);
      SayMessage("FLCF_M", 1);
      SayMessage("FLCF_P", 1);
      SayMessage("FLCF_E", 1);
      listed = true;
    } else if (key == 0 && (extended == ExtendedF9 || extended == ExtendedUp || extended == ExtendedDown)) {
      key = chooseFromPopup();
    }
    ConsoleWriteLn();
    ClearBelowCursor();
    if (listed) continue;
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
    if (key == KeyByteEscape) return;
    if (key == 'C') {
      ConfigureAccount();
      return;
    }
    if (key == 'E') {
      SignIn();
      return;
    }
    if (key == 'M') {
      VolumeTest();
      return;
    }
    if (key == 'P') {
      ChoosePunctuationLevel();
      return;
    }
    SayMessage("FLOPINV", 1);
  }
}

void ChoosePunctuationLevel() {
  // In the order of the levels, so that the chosen item is the level.
  static constexpr std::string_view names[] = {"FLPONNEN", "FLPONALG", "FLPONMAI", "FLPONTOD"};
  ConsoleWriteLn();
  SayMessage("FLNIVPON", 0);
  SayMessage(names[static_cast<int>(SpeechPunctuationLevel())], 1);
  PopupOpen(ConsoleWhereX(), ConsoleWhereY(), 20, 4, 4);
  for (std::string_view name : names) MenuAddMessage(name);
  const int chosen = PopupRun();
  if (chosen < 1) {
    SayMessage("FLDESIST", 1);
    return;
  }
  SpeechSetPunctuationLevel(static_cast<PunctuationLevel>(chosen - 1));
  SayMessage("FLNIVPON", 0);
  SayMessage(names[chosen - 1], 1);
}

void ConfigureAccount(std::string_view address) {
  ConsoleWriteLn();
  SayMessage("FLPGCART", 0);
  std::uint8_t answer = MenuChooseKey("SN");
  if (answer >= 'a' && answer <= 'z') answer = static_cast<std::uint8_t>(answer - 'a' + 'A');
  if (answer == KeyByteEscape) {
    SayMessage("FLDESIST", 1);
    return;
  }
  LoadSettings(answer == 'S' ? "LUPINETA" : OwnSection);
  if (!address.empty()) {
    account.userAddress = address;
    if (account.login.empty()) account.login = address;
  }

  const auto text = [](std::string_view key, std::string& field, int length) {
    FormAddText(key, MessageText(key), field, length);
  };
  FormBegin();
  text("FLUSUARI", account.userName, TextFieldLength);
  text("FLENDUSU", account.userAddress, TextFieldLength);
  text("FLCONTA", account.login, TextFieldLength);
  text("FLHPOP3", account.popHost, TextFieldLength);
  FormAddInteger("FLPORPOP", MessageText("FLPORPOP"), account.popPort);
  FormAddYesNo("FLPOPSSL", MessageText("FLPOPSSL"), account.popTls);
  text("FLHSMTP", account.smtpHost, TextFieldLength);
  FormAddInteger("FLPORSMTP", MessageText("FLPORSMTP"), account.smtpPort);
  FormAddYesNo("FLSMTPSEN", MessageText("FLSMTPSEN"), account.smtpAuth);
  FormAddYesNo("FLSMTPSSL", MessageText("FLSMTPSSL"), account.smtpImplicitTls);
  FormAddYesNo("FLSMTPTLS", MessageText("FLSMTPTLS"), account.smtpStartTls);
  text("FLDIRREC", account.messageDir, FolderFieldLength);
  FormRun();

  SayMessage("FLINFSEN", 0);
  account.password = HiddenLineRead();
  SaveSettings();
  NameUnknownUser();
}
