// Sends one pending message file as the program sends it (the conversation of mail/smtp.h:
// STARTTLS, AUTH LOGIN, the envelope and the data), for timing as a whole process beside
// another client. The file is left as it is, so every run sends the same bytes.
//   bench_smtp_send PENDING_FILE HOST PORT LOGIN PASSWORD
// The server's certificate is checked against SSL_CERT_FILE. Exit status 0 when the server
// took the message.
#include <cstdlib>
#include <iostream>

#include "mail/channel.h"
#include "mail/smtp.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: bench_smtp_send PENDING_FILE HOST PORT LOGIN PASSWORD\n";
    return 2;
  }
  Account account;
  account.smtpHost = argv[2];
  account.smtpPort = std::atoi(argv[3]);
  account.login = argv[4];
  account.password = argv[5];
  account.smtpStartTls = true;
  account.smtpAuth = true;
  if (!NetStartup()) return 1;
  const SmtpSendResult result = SendMessageFile(argv[1], account);
  NetCleanup();
  if (result != SmtpSendResult::Sent) std::cerr << "not sent: " << LastSmtpReply() << "\n";
  return result == SmtpSendResult::Sent ? 0 : 1;
}
