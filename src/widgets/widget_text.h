#pragma once
// Character classes and text clean-up shared by the talking widgets (Windows-1252 bytes).

#include <string>
#include <string_view>

bool WidgetIsDigit(char c);
bool WidgetIsAsciiLetter(char c);
// A-Z, a-z and every byte of 128 or more: what the line editor's word moves take as letters.
bool WidgetIsWordLetter(char c);
// The consonants of an unpronounceable word in the line editor; the screen review also counts
// W and Y among them.
constexpr std::string_view WidgetConsonants = "BCDFGHJKLMNPQRSTVXZ";
// True when every character is one of the consonants (either case): such a word cannot be
// pronounced and is spelled.
bool WidgetOnlyConsonants(std::string_view word, std::string_view consonants = WidgetConsonants);
// The text as a widget shows it: control bytes become blanks, so drawing never moves the cursor.
std::string WidgetDisplayText(std::string_view text);
// Outside text made fit for a one-line field: cut at the first line end, tabs become blanks and
// other control bytes are dropped.
std::string WidgetSingleLine(std::string_view text);
