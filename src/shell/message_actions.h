#pragma once
// The actions on one stored message besides reading it: delete it, save its sound under a name
// of the user's choice, reply to it. File names are relative to the message directory.

#include <string_view>

// Asks "Confirma remoção? " and deletes the file on S, saying whether it went.
void DeleteMessage(std::string_view fileName);
// Asks for a name (".MP3" added unless it ends so, relative to the message directory unless it
// holds a path), asks before replacing an existing file, and writes the decoded sound there.
void SaveMessageSound(std::string_view fileName);
// Says whom the reply goes to (the Reply-to value, else the From value), asks "Vai responder
// como fala gravada? " and composes a spoken message on S, a typed one otherwise; a file without
// either header lets the compose flow ask for the destination.
void ReplyToMessage(std::string_view fileName);
