#pragma once
// The test-only switch of the crash tests: the process kills itself (SIGKILL, as a power cut or
// "kill -9" would end it) at the named point when the environment variable FOLIMO_CRASH_AT
// names it. Without the variable every point does nothing.
//
// Points: "<ext>-write" in the middle of writing a file whose name ends in .<ext> ("cpr-write",
// "rec-write"), "<ext>-rename" with the file whole and synced but not yet renamed into place,
// "<ext>-placed" right after that rename, before the folder is synced; "sent-unmarked" once the
// server accepted a message and the delivery is recorded, before the file is marked sent;
// "rec-stored" once a fetched message is stored (or found stored) and on the disk, before its
// DELE; "pop-quit" before the QUIT that ends a mailbox pass (the DELEs take effect only then).

#include <string_view>

void CrashPoint(std::string_view point);
