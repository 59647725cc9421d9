#include "shell/settings.h"

#include <charconv>
#include <cstdint>

#include "console/keyboard.h"
#include "console/speech.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "mail/base64.h"
#include "platform/secret.h"
#include "shell/catalogue.h"

namespace {

constexpr std::string_view OwnSection = "FOLIMO";
constexpr std::size_t MaxTextLength = 255;
constexpr int DefaultPopPort = 110;
constexpr int DefaultSmtpPort = 25;
constexpr std::string_view DefaultMessageDir = "c:\\kalimu\\folimos";
constexpr std::string_view Yes = "SIM";
constexpr std::string_view No = "N\xC3O";  // "NÃO" in Windows-1252

Account account;

std::string readText(std::string_view section, std::string_view key) {
  std::string value = SuiteIniRead(section, key);
  if (value.size() > MaxTextLength) value.resize(MaxTextLength);
  return value;
}

// A port is a whole decimal number; one that no TCP port can have is as unusable as a word.
int readPort(std::string_view section, std::string_view key, int fallback) {
  std::string value = SuiteIniRead(section, key);
  int port = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
  bool whole = !value.empty() && error == std::errc() && end == value.data() + value.size();
  return whole && port > 0 && port <= UINT16_MAX ? port : fallback;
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
  SayMessage("FLFIMCNF", 2);
}
