#pragma once
// The SMTP sender. A message is first written as a pending file (.CPR) in the message
// directory that holds, line by line, the envelope commands, DATA and the whole MIME message;
// sending logs in and replays that file. Nothing here speaks: results and the server's last
// reply go back to the caller.

#include <functional>
#include <string>
#include <string_view>

#include "mail/account.h"
#include "mail/capabilities.h"

// The last reply line read from the server; shown when the login fails. A server whose EHLO
// names login mechanisms without LOGIN is refused before the password goes: the reply is then
// "504 AUTH" and the mechanisms it named.
const std::string& LastSmtpReply();
// What the server named in its reply to the EHLO of this connection; empty before it (and when
// the login used HELO alone).
const Capabilities& SmtpServerCapabilities();
void SetHeloName(std::string_view name);  // the word sent with HELO and EHLO ("ZORP")

// Ten pseudo-random whole numbers 0..254 in decimal, joined (10 to 30 digits).
std::string MakeBoundary();
std::string TwoDigits(int number);
// The name part of an address: the text before "<", trimmed, one pair of enclosing double
// quotes removed; an address without "<" trimmed.
std::string DisplayName(std::string_view address);
// Writes the pending file for the destination with the note (text file) and the sound (MP3)
// when given, in the current directory, and returns its name; empty when the file could not
// be written completely (nothing is left behind then). The message gets its Message-ID here,
// "<time.random@domain>" with the domain of the sender's address (else the SMTP server's).
std::string ComposeMessageFile(std::string_view noteFile, std::string_view soundFile,
                               std::string_view destination, const Account& account);
// Gives a pending file written without a Message-ID (by an earlier version of the program) one,
// as the header line right after its DATA line, the file replaced whole and on the disk before
// it returns true; true at once when the file has one. False when the file cannot be read or
// replaced (it stays as it was).
bool AddMissingMessageId(std::string_view pendingFile, const Account& account);

// The conversation, one connection at a time.
bool SmtpConnect(const Account& account);  // connected and greeted with 220
bool SmtpCommand(std::string_view command, std::string_view expectedCode);
// HELO, or STARTTLS and/or EHLO + AUTH LOGIN; false with the refusal in LastSmtpReply. A
// handshake that fails, or bytes the server sent behind its 220 to STARTTLS, give "500 TLS error".
bool SmtpLogin(const Account& account);
void SmtpQuit();  // QUIT and close

// How a send ended. Every result but Sent leaves the pending file as it was.
enum class SmtpSendResult {
  Sent,              // the end of data was answered with 250
  NoConnection,      // no connection, no answer before the end of data, no 220 greeting, or
                     // the connection broke while the message went out (never ended with ".")
  TlsFailed,         // TLS did not start: a handshake that failed (the certificate) or bytes
                     // the server sent behind its 220 to STARTTLS ("500 TLS error")
  LoginRefused,      // HELO, EHLO or AUTH refused (LastSmtpReply says why)
  SenderRefused,     // MAIL FROM answered with neither 250 nor 251
  RecipientRefused,  // a RCPT TO answered with neither 250 nor 251 (SmtpRefusedRecipient)
  MessageRefused,    // DATA, or the end of data, answered with a refusal
  ReplyLost,         // the whole message went out, and no answer to its end came
  Unreadable,        // the pending file could not be read
  Cut,               // a wait on the server was cut by the wait slot (mail/channel.h)
};
// The address of the last recipient the server refused, as the pending file gives it.
const std::string& SmtpRefusedRecipient();
// What the conversation waits for now: the server's confirmation of a whole message (the
// answer to its end), or any other reply.
enum class SmtpWait { Reply, Confirmation };
SmtpWait SmtpWaitingFor();
// Logs in and sends the pending file. onAccepted runs once the server answered the end of data
// with 250, before QUIT: there the caller records the delivery.
SmtpSendResult SendMessageFile(std::string_view pendingFile, const Account& account,
                               const std::function<void()>& onAccepted = {});
