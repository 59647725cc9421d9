#pragma once
// The F command: browsing the message directory (all files, the unread, the sent, the pending,
// or those from or to one person) in a spoken list, and acting on the chosen message with one
// key: listen, view the text, delete, reply, save the sound.

#include <string_view>

// Browse kinds: the extension the listed files end in; "*" lists every file.
constexpr std::string_view BrowseAll = "*";

// The F command of the main menu: asks what to browse until Esc.
void BrowseMenu();
// Lists the files of the kind (only those from or to personFilter when it is not empty) and acts
// on the chosen one, back to the list at the same place after each action, until Esc or no
// choice.
void BrowseList(std::string_view kind, std::string_view personFilter);
// Asks for a few letters of a name or address and lists every file from or to it.
void BrowseByPerson();
