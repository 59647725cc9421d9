#pragma once
// The program's temporary files (a recording, its MP3, a note, the text of an attachment, a
// sound being played) in a folder of the user's own that nobody else may enter:
// $XDG_RUNTIME_DIR/tecora when the session has such a folder (the user's, closed to others),
// else ${TMPDIR:-/tmp}/tecora-<user id>. Nobody else can read these files, nor put a name (a
// link, say) where the program is going to write.

#include <string>
#include <string_view>

// The private folder (a native path), made 0700 when it is missing. Empty when it cannot be
// made, or when what stands under its name is not a folder of this user that only this user may
// enter (a link, another user's folder, a folder others may read or write): nothing goes there.
std::string TempFileFolder();

// Makes a new empty file (0600, less by the umask) with a unique name ending in "." + extension
// in the private folder and answers its native path: the file is the caller's, to fill and to
// remove. Empty when no file could be made.
std::string MakeTempName(std::string_view extension);

// A temporary file that is removed when it goes out of scope, so that every way out of a flow
// (a cancel, a failure) leaves nothing behind.
struct TempFile {
  explicit TempFile(std::string_view extension) : name(MakeTempName(extension)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  std::string name;  // native; empty when no file could be made
};
