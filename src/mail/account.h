#pragma once
// The mail account as the protocols use it: a plain record the program fills from its settings
// (section "FOLIMO") and passes in.

#include <string>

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
