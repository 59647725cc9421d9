#pragma once
// Paths as the modules write them ("c:\kalimu\som\letras", "folimo.jpg", "/tmp/x") turned into
// Linux paths: backslashes become slashes, a drive prefix or leading backslash roots the path
// in the data root ($TECORA_ROOT, default $XDG_DATA_HOME/tecora), names are converted from
// Windows-1252 to UTF-8. Reading falls back to the installed data (<exe dir>/../share/tecora)
// and finds an existing name case-insensitively.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// For writing, creating and changing into: the user's copy. An existing entry whose name differs
// only in case is reused, so a file is never written twice under two spellings.
std::string NativePath(std::string_view path);
// For reading: the user's copy when it exists, else the installed copy, else NativePath.
std::string NativeReadPath(std::string_view path);
std::string DataRoot();           // native, without a trailing slash
std::string InstalledDataRoot();  // native, without a trailing slash
std::string ExecutableFolder();   // native, without a trailing slash
bool FileExists(std::string_view path);       // a regular file, by the reading rules
bool DirectoryExists(std::string_view path);  // by the reading rules
// Whether a name is taken in the user's root (writing rules, any kind of entry): the question
// to ask before making a file there.
bool EntryExists(std::string_view path);
// Creates the folder and its parents in the user's root; true when it exists afterwards.
bool CreateDirectories(std::string_view path);
bool CreateNativeDirectories(const std::string& native);  // the same for a native path
// The same as CreateDirectories, but the folder itself, when it is made here, only its owner
// may enter (0700, less by the umask): a message folder.
bool CreatePrivateDirectories(std::string_view path);
// Names (Windows-1252) of the entries of a folder matching a wildcard pattern ("*.CPR", "?"),
// case-insensitively; the pattern's folder part follows the reading rules.
std::vector<std::string> ListFiles(std::string_view pattern);
// Wildcard match of a name against a pattern, case-insensitive in Windows-1252.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// One entry of a folder as ListDirectory gives it.
struct DirectoryEntry {
  std::string name;            // Windows-1252
  std::uint64_t size = 0;      // bytes
  std::int64_t modified = 0;   // seconds since 1970 (UTC)
  bool directory = false;
  bool regular = false;        // a regular file (a link counts as what it points to)
  bool hidden = false;         // the name begins with "."
  bool readOnly = false;       // the owner may not write it
};
// The entries of a folder (reading rules) other than "." and "..", in the order the file system
// gives them; false when the folder cannot be read. An entry that vanishes while it is listed is
// left out. Without details, size, time and read-only are left at zero (faster: no status call
// per entry where the file system tells files from folders).
bool ListDirectory(std::string_view folder, std::vector<DirectoryEntry>& entries, bool details = true);
bool ChangeDirectory(std::string_view path);  // the user's root; false when it is missing
std::string CurrentDirectory();               // native path as Windows-1252 text
// The folder with a trailing separator ("\" added unless it ends in "\" or "/"); empty stays empty.
std::string WithTrailingSeparator(std::string_view folder);
// A program to start: one given with a folder (or a drive) follows the reading rules; a bare
// name is kept (in UTF-8) for the PATH lookup.
std::string NativeProgramPath(std::string_view program);
// Removes a file of the user's root; false when the name is empty or nothing was removed.
bool RemoveFile(std::string_view path);
// Renames within the user's root; false when the rename failed.
bool RenameFile(std::string_view from, std::string_view to);
