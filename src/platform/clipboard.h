#pragma once
// The desktop clipboard as plain Windows-1252 text (UTF-8 on the desktop side, CR LF kept).
// Needs the console window's video subsystem; without it the clipboard cannot be opened.

#include <string>
#include <string_view>

bool ClipboardSetText(std::string_view text);  // false when the clipboard cannot be used
// false when the clipboard cannot be used; true with an empty text when it holds no text.
bool ClipboardGetText(std::string& text);
