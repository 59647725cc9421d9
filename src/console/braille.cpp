/*
 * Turns a line of console text into braille cells for the display and the display's key events
 * into ConsoleKey values. BrailleOpen sets the state that writing depends on, and BrailleKeysOn
 * installs BrailleKeyEvent as the keyboard's handler. BrailleClose removes that handler before it
 * lets the display go, then clears the state so that BrailleOpen can run again.
 */
#include "console/braille.h"

#include <cassert>
#include <vector>

#include "console/braille_keys.h"
#include "console/braille_translate.h"
#include "platform/braille_display.h"
#include "platform/events.h"
#include "platform/screen.h"

namespace {

constexpr std::uint32_t Dots1To6 = 0x3F, Dot7 = 0x40, Dot8 = 0x80;
constexpr std::uint8_t Backspace = 8, Enter = 13, Escape = 27;
constexpr std::uint8_t ExtendedHome = 71, ExtendedEnd = 79;

bool outputOn = false;
int cellCount = 0;
std::string description;
std::string firmware;
std::vector<std::uint8_t> shown;  // the cells last handed to the display

ConsoleKey character(std::uint8_t c) { return ConsoleKey{c, 0}; }
ConsoleKey extended(std::uint8_t code) { return ConsoleKey{0, code}; }

// Dots 7 and 8 act as editing keys only without the space key and dots 1 to 6. Beside other dots
// they are masked off: dots 1 and 7 (0x41) type "a", as dot 1 does.
ConsoleKey chord(std::uint32_t bits) {
  const std::uint32_t space = bits & BrailleChordSpace;
  const std::uint32_t dots = bits & 0xFF;
  if (dots == Dot7 && !space) return character(Backspace);
  if (dots == Dot8 && !space) return character(Enter);
  if (dots == (Dot7 | Dot8) && !space) return character(Escape);
  if (dots == 0) return space ? character(' ') : ConsoleKey{};
  const std::uint8_t c = BrailleCellCharacter(static_cast<int>(dots & Dots1To6));
  // Space with dots 1, 3 and 4 gives "m" (109), and 109 & 31 is 13, Enter.
  return character(space ? static_cast<std::uint8_t>(c & 31) : c);
}

}  // namespace

bool BrailleOpen() {
  assert(!outputOn && "BrailleOpen called twice");
  BrailleDisplayInfo info;
  if (!BrailleDisplayOpen(ScreenWindowId(), info)) return false;
  // The display is already open at this point, so it is closed again before failure is reported.
  if (info.cells <= 0) {
    BrailleDisplayClose();
    return false;
  }
  cellCount = info.cells;
  description = info.driver + " " + std::to_string(cellCount) + " Blue";
  firmware = info.firmware;
  shown.clear();
  outputOn = true;
  return true;
}

bool BrailleIsOn() { return outputOn; }

void BrailleWrite(std::string_view text) {
  if (!outputOn) return;
  std::vector<std::uint8_t> cells = BrailleCells(text, cellCount);
  // Cells are compared, not text, so a change past the display's width sends nothing. After
  // opening, shown is empty and cells holds at least one, so the first line is always sent.
  if (cells == shown) return;
  BrailleDisplayWrite(cells.data(), cells.size());
  shown.swap(cells);
}

void BrailleKeysOn(bool on) {
  ConsoleSetBrailleKeyHandler(on ? BrailleKeyEvent : nullptr);
  BrailleDisplayKeys(on);
}

ConsoleKey BrailleKeyEvent(int kind, std::uint32_t code) {
  switch (kind) {
    case BrailleKeyCommand:
      switch (code) {
        case BrailleLineUp: return extended(ExtendedUp);
        case BrailleLineDown: return extended(ExtendedDown);
        case BrailleTop: return extended(ExtendedHome);
        case BrailleBottom: return extended(ExtendedEnd);
        default: break;
      }
      break;
    case BrailleKeyChord: return chord(code);
    case BrailleKeyCharacter: {
      const auto c = static_cast<std::uint8_t>(code & 0xFF);
      return character((code & BrailleKeyWithControl) ? static_cast<std::uint8_t>(c & 31) : c);
    }
    case BrailleKeyKey:
      switch (code) {
        case KeyBackspace: return character(Backspace);
        case KeyTab:
        case KeyReturn:
        case KeyEscape: return character(static_cast<std::uint8_t>(code));
        default:
          // An extended code of 0 means there is none, and the key ends as "?".
          if (const std::uint8_t extendedCode = ConsoleExtendedCode(static_cast<int>(code))) return extended(extendedCode);
          break;
      }
      break;
    default: break;
  }
  return character('?');
}

std::string BrailleDescription() { return outputOn ? description : std::string(); }
std::string BrailleFirmware() { return outputOn ? firmware : std::string(); }

void BrailleClose() {
  if (!outputOn) return;
  ConsoleSetBrailleKeyHandler(nullptr);
  BrailleDisplayClose();
  outputOn = false;
  cellCount = 0;
  description.clear();
  firmware.clear();
  shown.clear();
}
