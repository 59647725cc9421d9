#pragma once
// Braille output: the console's current line on a refreshable braille display, in Brazilian
// braille, and the display's keys as keyboard input. The window opens the display when it is
// created; without a display (no braille daemon, no key file, no cells) braille output stays off
// and nothing is said.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/keyboard.h"

// Opens the display; true when braille output is then on. Called once by the window after it is
// created (again only after BrailleClose).
bool BrailleOpen();
bool BrailleIsOn();
// Shows a line of text (Windows-1252): translated, padded with blank cells or cut to the display.
// Hands the cells over without waiting; a line equal to the one shown is not sent again.
void BrailleWrite(std::string_view text);
// With on, the display's keys reach the key queue (BrailleKeyEvent in the keyboard's braille
// slot); with off, they are left to the braille daemon.
void BrailleKeysOn(bool on);
// The key a display key event gives: the line keys Up and Down, the top and bottom keys Home and
// End, chords their characters (dot 7 Backspace, dot 8 Enter, dots 7 and 8 Esc, the space key
// with dots a control character), keys the daemon translated as they are; "?" for keys without
// a meaning here. kind and code as platform/braille_display.h gives them.
ConsoleKey BrailleKeyEvent(int kind, std::uint32_t code);
// The display's description ("<driver> <cells> Blue") and its firmware version; empty while off.
std::string BrailleDescription();
std::string BrailleFirmware();
// Lets the display go and switches braille output off (the window closes).
void BrailleClose();
