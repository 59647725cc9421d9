#pragma once
// The POP3 protocol as the mailbox monitor uses it: one connection at a time, status lines
// read and traced, and a scan that fetches every message this program wrote (header
// "X-Mailer: Folimo") into the current directory as an unread file (.REC), stored once and on
// the disk before it is deleted on the server (store/received_mail.h). Other mail is never
// touched. Nothing here speaks: refusals go to the refusal slot.

#include <functional>
#include <string>
#include <string_view>

#include "mail/account.h"

// The provider whose POP3 service wants "recent:" before the account (setting "DOMINIORECENT"
// of section "FOLIMO"; an empty value switches the rule off).
std::string ProviderDomain();

// Hears every refused command (a password is never in it: "PASS " alone) with the server's
// status line. Without one, refusals are only answered false.
using PopRefusalHandler = void (*)(std::string_view command, std::string_view statusLine);
void PopSetRefusalHandler(PopRefusalHandler handler);

// Hears the number of messages in the mailbox at the start of each scan (the monitor writes it
// on the screen). Without one, nobody is told.
using PopCountHandler = void (*)(long count);
void PopSetCountHandler(PopCountHandler handler);

// Sends the command (nothing when empty) and reads one status line; true when it begins with
// "+".
bool PopCommand(std::string_view command);
bool PopConnect(const Account& account);  // connected, and the greeting is positive
bool PopLogin(const Account& account);    // USER and PASS
void PopQuit();                           // QUIT and close
void PopHangUp();                         // close without a word (after a failed start)
// The subject of a header line that begins with "Subject:", read as the program writes it: an encoded word
// "=?charset?B?...?=" whose payload is base64 (any other text goes through the same decoder).
std::string PopDecodeSubject(std::string_view header);
// The message count of a STAT reply: the first run of digits (0 when none), at most ten digits
// taken into account.
long PopMessageCount(std::string_view status);
// The stored name (no extension) of a message with this decoded subject: the subject without
// its first 10 characters ("Folimo de "), "/" as "-", ":" as ".", made safe as a file name.
std::string ReceivedFileName(std::string_view subject);
// One pass over the mailbox into the current directory, in windows of 31 messages from the
// newest back, all in this session: the window before one is read only when that one held a
// message of ours, so a mailbox whose newest 31 are other mail costs one window. Stops early at
// a waiting key or a failure. The messages fetched from a window are deleted on the server
// together, after one sync of the folder, before the next window is read (or where the pass
// stopped); messageStored runs for each new one as it is deleted; a message the folder held
// already is only deleted.
void ScanMailbox(const std::function<void()>& messageStored);
