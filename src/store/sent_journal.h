#pragma once
// The deliveries not yet marked on disk. A pending message that the server accepted is recorded
// here (one synced line) before its file is renamed as sent, so that neither a rename that fails
// nor a program killed in between has it sent a second time: every retry asks first.
//
// The journal is "sent.journal" in the settings folder, apart from the message folder whose
// renames may be what fails. Each line, CR LF, is a key, a tab and the native path of the
// pending file. The keys of a message are "blake2b:" + the digest of the file's bytes and, when
// it has one, "message-id:" + its Message-ID, each a line of its own: a file is held when any
// of its keys is (the same message in another file, too). A line is dropped once its file has
// been renamed, or is gone.

#include <string_view>

enum class SentMark {
  Marked,      // renamed as sent
  Unmarked,    // still under its pending name, but recorded: no retry sends it again
  Unrecorded,  // neither renamed nor recorded: a retry would send it again
};
// Records that the server accepted pendingFile (unless it is recorded already), then renames it
// to sentFile and drops the record. Called after the server's 250, before QUIT.
SentMark SentJournalMarkSent(std::string_view pendingFile, std::string_view sentFile);
// Whether the server already accepted this pending file's content.
bool SentJournalHolds(std::string_view pendingFile);
