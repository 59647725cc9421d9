#pragma once
// Whole files read and written at once: a message, a note or a text the user wrote is replaced
// whole or not at all, and is on the disk before anyone is told it is there. Paths here are
// native (Linux) paths.

#include <cstddef>
#include <string>
#include <string_view>

// A file being written whole or not at all. Its bytes go to a hidden temporary in the folder of
// the final name (".tecora-XXXXXX.part": no listing of messages takes a hidden name); the commit
// syncs it, gives it the final name and syncs the folder. After a crash at any moment the final
// name holds the old file (or nothing) or the whole new one, never a part.
struct FileDraft {
  FileDraft() = default;
  FileDraft(const FileDraft&) = delete;
  FileDraft& operator=(const FileDraft&) = delete;
  ~FileDraft();  // a draft never committed is removed

  int descriptor = -1;
  bool failed = false;
  bool sealed = false;
  int writes = 0;
  std::string kind;  // the final name's extension, in lower case: names the crash points
  std::string temporary, buffer;
};

// Starts a draft of the file native (only its folder and extension are used here). False when
// the temporary cannot be made.
bool FileDraftOpen(FileDraft& draft, const std::string& native);
// Adds bytes (buffered); false once anything failed.
bool FileDraftWrite(FileDraft& draft, std::string_view bytes);
// Writes out and syncs what was given, and closes the temporary: from then on it can be read at
// FileDraftPath. False when anything failed.
bool FileDraftSeal(FileDraft& draft);
const std::string& FileDraftPath(const FileDraft& draft);
// Who may read a file that a draft replaces. A new file is always its owner's alone (0600, less
// by the umask): it may hold a message or a password.
enum class FileAccess {
  Kept,     // the old file's permissions stay (a file the user named and may have shared)
  Private,  // group and others lose every permission the old file gave them (the program's own)
};

// Seals the draft, moves it to native and syncs the folder. False when anything failed: the
// temporary is gone then, and native is as it was unless only the sync of the folder failed (the
// new file is in place then, maybe not yet on the disk).
bool FileDraftCommit(FileDraft& draft, const std::string& native, FileAccess access = FileAccess::Kept);
// FileDraftCommit without the sync of the folder, for a caller that places several files and
// then syncs their folder once (FileSyncFolder) before anyone relies on their names. False when
// anything failed: the temporary is gone then, and native is as it was.
bool FileDraftPlace(FileDraft& draft, const std::string& native, FileAccess access = FileAccess::Kept);
void FileDraftDiscard(FileDraft& draft);

// The whole content as one draft, committed to native.
bool FileReplaceContents(const std::string& native, std::string_view content,
                         FileAccess access = FileAccess::Kept);

// Renames a file and syncs the folder, so that the new name is on the disk when it returns
// true. False when the rename failed, or the sync after it.
bool FileRenameSynced(const std::string& fromNative, const std::string& toNative);

// Syncs the folder (a native path): the names of its files are on the disk when it returns true.
bool FileSyncFolder(const std::string& folderNative);

// Appends the bytes to the file (made 0600 when missing) and syncs it, and the folder when the
// file is new: on the disk when it returns true.
bool FileAppendSynced(const std::string& native, std::string_view bytes);

// Removes the temporaries that drafts left in the folder when the program was killed while
// writing them.
void FileRemoveLeftDrafts(const std::string& folderNative);

// The steps that make a file durable, as each one is done: the test seam that shows their order.
enum class FileStep { Write, Sync, Rename, SyncFolder };
using FileStepObserver = void (*)(FileStep step, const std::string& path);
void FileSetStepObserver(FileStepObserver observer);  // nullptr: nobody observes

enum class FileReadResult { Read, Missing, Unreadable, TooLarge };
// Reads the whole regular file into content when it holds at most maxBytes bytes.
FileReadResult FileReadContents(const std::string& native, std::size_t maxBytes, std::string& content);
