#pragma once
// Mail that arrives is stored once, and on the disk before anyone deletes it where it came
// from. A message goes to the current directory (the message directory) as an unread file
// (.REC) under the first free name of its stem (no .REC and no .LID of that name), written
// whole or not at all, file and folder synced (the folder once for several messages). A message that the folder already holds as a
// received file (.REC or .LID) is not stored again: the same message is one with the same
// Message-ID (message_id.h), or, when it has none, one with the same bytes. Every way mail
// arrives stores through here.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/files.h"
#include "store/message_id.h"

// What the rule knows of the received files of the folder, kept from one pass over a mailbox to
// the next: read whole at its first use (the header of each file once), then brought up to date
// at the first message of each pass (after ReceivedIndexNewPass) with one listing of the folder's
// names, of which only the files that were not there before are read. It learns what is stored
// through it; files that appear otherwise during a pass are seen by the next one. A file whose
// content was replaced under a name it knows is read again before it counts as holding a
// message (what the new content holds is not learnt: at worst a copy is stored twice).
struct ReceivedIndex {
  struct Held {
    std::string id;  // empty: the file has no Message-ID
    std::uint64_t size = 0;
  };
  bool current = false;  // up to date for this pass
  std::string folder;    // the folder it describes
  std::unordered_map<std::string, Held> files;                 // file name -> what it holds
  std::unordered_multimap<std::string, std::string> byId;      // Message-ID -> file name
  std::unordered_multimap<std::uint64_t, std::string> bySize;  // size in bytes -> file name
};
// A new pass begins: the folder is listed again at the next message stored.
void ReceivedIndexNewPass(ReceivedIndex& index);

// A message being received: its lines go to a draft in the current directory.
struct IncomingMessage {
  FileDraft draft;
  MessageIdReader id;
  std::uint64_t size = 0;
  std::string stem;
};

// Starts a message that will be stored under stem (a name made safe by the caller, without
// extension). False when no draft can be made.
bool ReceivedMailBegin(IncomingMessage& message, std::string_view stem);
// Adds a piece of a line of the message (a whole line is one piece): lineStart for its first
// piece, lineEnded for its last, after which the line's CR LF is written, as the file keeps it.
// False once anything failed. Only a line's first piece is read for the Message-ID: a header
// line longer than a piece is longer than a header line may be, and holds none that counts.
bool ReceivedMailAddPiece(IncomingMessage& message, std::string_view piece, bool lineStart,
                          bool lineEnded);

enum class ReceivedStore {
  Stored,       // now a new .REC file, its content on the disk
  AlreadyHeld,  // the folder holds it already: not stored
  Failed,       // not stored: the caller must keep it where it came from
};
// Ends the message: stores it, unless the folder holds it already. name gets the file that holds
// it (empty when it failed). The draft is gone afterwards. The folder's names are not yet synced:
// see ReceivedMailSync.
ReceivedStore ReceivedMailStore(ReceivedIndex& index, IncomingMessage& message, std::string& name);
// Syncs the folder once for every message stored or found held since the last call, so that the
// files' names are on the disk (one a run killed right after its rename placed, too). Only after
// it returned true may those messages be deleted where they came from.
bool ReceivedMailSync();
