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

// A file name made from outside text (a subject, a destination, a sender) that stays inside the
// directory and can be made on other systems' file systems too: slashes and backslashes become
// "-", a colon "." (the path mapping would read "x:" as a drive), control characters and
// < > " | ? * "_"; trailing dots and blanks go, a leading "." becomes "_" (no hidden names), a
// device name such as "CON" or "nul.txt" gets a leading "_", an empty name is "_". Cut so that
// the name stays well within the file system's limit; time bounded whatever the text's length.
std::string SafeFileStem(std::string_view text);
// stem when no file stem + "." + extension exists in the current directory for any of the
// extensions, else a free one of "stem (2)", "stem (3)"...: the one after the numbers taken in a
// row, counted from the number this run last handed out for the stem there while that one is
// still taken (a lower number freed since is not used again). A few tries whatever the number of
// names the stem has: one subject stored many times costs the same each time.
std::string FreeFileStem(std::string_view stem, std::initializer_list<std::string_view> extensions);
