#pragma once
// The one mail account kept for the whole run, its settings in section "FOLIMO", and the
// configuration menu (its microphone test is in volume_test.h).

#include <string>
#include <string_view>

struct Account {
  std::string userName;     // NOMEUSUARIO
  std::string userAddress;  // ENDERUSUARIO
  std::string login;        // CONTAUSUARIO
  std::string password;     // SCCV (stored protected)
  std::string smtpHost;     // SERVIDORSMTP
  std::string popHost;      // SERVIDORPOP3
  int popPort = 110;        // PORTAPOP3
  bool popTls = false;      // USASSL
  int smtpPort = 25;        // PORTASMTP
  bool smtpImplicitTls = false;  // SMTPCOMSSL
  bool smtpAuth = false;         // SMTPCOMSENHA
  bool smtpStartTls = false;     // SMTPCOMTLS
  std::string messageDir = "c:\\kalimu\\folimos";  // DIRFOLIMOS
};

Account& AccountSettings();
void LoadSettings(std::string_view section);
void SaveSettings();
void ConfigMenu();
void ConfigureAccount();
