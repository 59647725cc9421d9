#pragma once
// The M command: the mailbox monitor. Polls the account's POP3 mailbox until a key is pressed
// or the server fails, fetching the program's own messages into the message directory with
// three beeps for each.

#include <string_view>

extern int MonitorIntervalMs;  // pause between two mailbox polls (60000, set at start-up)

void MonitorMailbox();
// Says a refused POP3 command and the server's line (FLERRPOP); the monitor hands it to the
// protocol as its refusal slot.
void ReportPopRefusal(std::string_view command, std::string_view statusLine);
