#pragma once
// The POP3 mailbox monitor: the M command polls the mailbox once a minute and fetches every
// message this program wrote (header "X-Mailer: Folimo") into the message directory as an
// unread file (.REC), deleting it on the server. Other mail is never touched.

#include <string>
#include <string_view>

// The provider whose POP3 service wants "recent:" before the account (setting "DOMINIORECENT"
// of section "FOLIMO"; an empty value switches the rule off).
std::string ProviderDomain();

// Sends the command (nothing when empty) and reads one status line; true when it begins with
// "+". A refusal is reported with the command (never a password) and the server's line.
bool PopCommand(std::string_view command);
bool PopConnect();  // connected, and the greeting is positive
bool PopLogin();    // USER and PASS
void PopQuit();     // QUIT and close
// The stored name (no extension) of a message with this decoded subject: the subject without
// its first 10 characters ("Folimo de "), "/" as "-", ":" as ".", made safe as a file name.
std::string ReceivedFileName(std::string_view subject);
// One pass over the last 31 messages of the mailbox; stops early at a waiting key.
void ScanMailbox();
// The M command: polls until a key is pressed or the server fails.
void MonitorMailbox();
