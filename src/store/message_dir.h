#pragma once
// The message directory: one file per message, its state in the extension (.CPR pending,
// .ENV sent, .REC received and unread, .LID received and read), names made of who and when.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view PendingExtension = "CPR";
constexpr std::string_view SentExtension = "ENV";
constexpr std::string_view UnreadExtension = "REC";
constexpr std::string_view ReadExtension = "LID";

// Makes the message directory (the account's folder) the current directory; false when it is
// empty or does not exist (the caller reports it).
bool EnterMessageDirectory(std::string_view folder);
// Creates the message directory (and the folders above it) when it does not exist yet, the
// directory itself for its owner alone (0700): true when this call created it, false when it
// existed already or cannot be made.
bool CreateMessageDirectory(std::string_view folder);
// The names of the normal files (no folders, no hidden files) of the current directory that
// match "*." + extension, case-insensitively, in the order of the directory listing; "*" lists
// every file.
std::vector<std::string> MessageFileNames(std::string_view extension);
// How many names MessageFileNames gives.
int CountFiles(std::string_view extension);

// A file name made from outside text (a subject, a destination) that stays inside the
// directory: slashes and backslashes become "-", control characters "_", a leading "." "_",
// an empty name "_"; cut so that the name stays well within the file system's limit.
std::string SafeFileStem(std::string_view text);
// The first of stem, "stem (2)", "stem (3)"... for which no file stem + "." + extension exists
// in the current directory for any of the extensions.
std::string FreeFileStem(std::string_view stem, std::initializer_list<std::string_view> extensions);
