#pragma once
// The spoken line editor: a one-row field edited in place with speech for every key, word moves,
// Shift selection, the clipboard, undo, clearing commands and spoken services reachable while
// typing (time, date, battery, speech rate, telephone tones, links, screen review).

#include <cstdint>
#include <string>

constexpr int FieldMaxLength = 2048;

// Edits text (in and out) in the field at (column, row) of the text window, at most maxLength
// characters shown displayWidth wide. Returns the key that ended the editing: a character (2, 9,
// 10, 13, 27; 3 and 22 when FieldEditSetClipboardKeysEnd is on) or the extended code of a key the
// editor does not handle (72, 80, 67, ...). On return the text has no trailing blanks.
std::uint8_t FieldEdit(std::string& text, int column, int row, int maxLength, int displayWidth);
// FieldEdit with the field reaching the right edge of the text window.
std::uint8_t FieldEditToEdge(std::string& text, int column, int row, int maxLength);
// A line of at most 255 characters typed at the cursor; Esc blanks it and gives the empty text.
// A line end follows in either case.
std::string ReadLineSpoken();

// On inside the paragraph editor: Ctrl+C and Ctrl+V end the editing instead of copying/pasting.
void FieldEditSetClipboardKeysEnd(bool on);
// The cursor position (1-based index into the text) when the last editing ended.
int FieldEditLastCursor();
