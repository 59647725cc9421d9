#pragma once
// Paths as the modules write them ("c:\kalimu\som\letras", "folimo.jpg", "/tmp/x") turned into
// Linux paths: backslashes become slashes, a drive prefix or leading backslash roots the path
// in the data root ($TECORA_ROOT, default $XDG_DATA_HOME/tecora), names are converted from
// Windows-1252 to UTF-8. Reading falls back to the installed data (<exe dir>/../share/tecora)
// and finds an existing name case-insensitively.

#include <string>
#include <string_view>
#include <vector>

std::string NativePath(std::string_view path);      // for writing, creating, changing into
std::string NativeReadPath(std::string_view path);  // for reading an existing file or folder
std::string DataRoot();
std::string InstalledDataRoot();
std::string ExecutableFolder();
bool FileExists(std::string_view path);       // a regular file, by the reading rules
bool DirectoryExists(std::string_view path);  // by the reading rules
// Names (Windows-1252) of the entries of a folder matching a wildcard pattern ("*.CPR"),
// case-insensitively; the pattern's folder part follows the reading rules.
std::vector<std::string> ListFiles(std::string_view pattern);
bool ChangeDirectory(std::string_view path);  // the user's root; false when it is missing
std::string CurrentDirectory();
