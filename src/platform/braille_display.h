#pragma once
// The refreshable braille display, reached through the braille daemon's client library (BrlAPI,
// loaded at run time). The display is driven from a thread of its own: writing hands the cells
// over and returns at once, and the display's keys arrive as window events (EventKind::
// BrailleKey, with the kind and code below), so nothing here ever waits on the display.
//
// Two implementations: the daemon's, and a quiet one that has no display, chosen at each open
// with the environment variable TECORA_BRAILLE=none (the tests of everything else use it).
//
// The connection follows the library's own settings: BRLAPI_HOST and BRLAPI_AUTH, else the
// daemon's local socket and key file.

#include <cstdint>
#include <string>

struct BrailleDisplayInfo {
  std::string driver;    // the display's driver, by its full name
  int cells = 0;         // cells of the whole display (columns x rows)
  std::string firmware;  // the driver's version
};

// Kinds of the display's key events.
enum BrailleKeyKind : int {
  BrailleKeyCommand = 1,    // code: a BrailleCommand
  BrailleKeyChord = 2,      // code: chord bits, dots 1-8 in bits 0-7, the space key in bit 15
  BrailleKeyCharacter = 3,  // code: a Windows-1252 character, plus BrailleKeyWithControl
  BrailleKeyKey = 4,        // code: a virtual key of platform/events.h (KeyUp, KeyF1, ...)
  BrailleKeyOther = 5,      // a key the console has no meaning for
};

enum BrailleCommand : std::uint32_t {
  BrailleLineUp = 1,
  BrailleLineDown = 2,
  BrailleTop = 3,     // top of the screen or start of the line
  BrailleBottom = 4,  // bottom of the screen or end of the line
};

constexpr std::uint32_t BrailleChordSpace = 1u << 15;
constexpr std::uint32_t BrailleKeyWithControl = 1u << 8;

// Connects to the daemon and takes the display while the window (its X window id, 0 when it has
// none: then the process's terminal) has the focus. Waits for the daemon at most
// BrailleDisplayOpenTimeoutMs; false, with nothing left open, when there is no daemon, no key
// file to authenticate with, or no answer.
constexpr int BrailleDisplayOpenTimeoutMs = 1000;
bool BrailleDisplayOpen(std::uint64_t windowId, BrailleDisplayInfo& info);
// Hands the cells (bits 0-5 dots 1-6, one byte each, as many as the display has) over to be
// shown; a newer row replaces one not yet shown. Nothing happens when no display is open or the
// daemon went away.
void BrailleDisplayWrite(const std::uint8_t* cells, std::size_t count);
// Takes the display's keys (true) or leaves them to the daemon (false).
void BrailleDisplayKeys(bool on);
// Whether the display is open and its daemon still there.
bool BrailleDisplayConnected();
// Lets the display go; safe when none is open.
void BrailleDisplayClose();
