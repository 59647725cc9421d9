/*
 * Collects the dots of a chord from key presses and gives its character when the last held key is
 * released. BrailleChordPress adds each key to both chordBits and keysDown; BrailleChordRelease
 * takes keys out of keysDown only, so the full chord is still known at the end. The capital and
 * number flags carry over from one chord to the next.
 */
#include "console/braille_keys.h"

#include "platform/events.h"

namespace {

// Dot bits 0-63 to Windows-1252 characters.
constexpr char Cells[65] =
    " a,b'k;l^cif\xEDmsp~e:h*o!r\xAC" "dj" "g\xE3ntq"
    "\xFD\xE2?\xEA-u\"v{\xEE\xF5\xE0\xF3x\xE8\xE7"
    "$\xFB\xFF\xFC}z=\xE1_\xF4w\xEF#y\xFA\xE9";
constexpr std::uint8_t CapitalSign = '{';
constexpr std::uint8_t NumberSign = '#';
constexpr int SpaceBit = 64;

std::uint8_t chordBits = 0;
std::uint8_t keysDown = 0;
bool nextCapital = false;
bool capsLock = false;
bool numberMode = false;

void endLocks() { nextCapital = capsLock = numberMode = false; }

std::uint8_t cell(int bits) { return static_cast<std::uint8_t>(Cells[bits & 63]); }

// The rules of mode 2 for the character of a chord without the space bar.
std::uint8_t brazilian(std::uint8_t c) {
  // Digits are made before capitals are applied, so under caps lock "a" in number mode still gives
  // "1".
  if (numberMode) {
    if (c >= 'a' && c <= 'i') c = static_cast<std::uint8_t>('1' + (c - 'a'));
    else if (c == 'j') c = '0';
    else if (c == '~') numberMode = false;
  }
  if ((nextCapital || capsLock) && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c == NumberSign) {
    numberMode = true;
    return BrailleNoCharacter;
  }
  if (c == CapitalSign) {
    // A second capital sign straight after the first locks capitals. A typed character clears
    // nextCapital but leaves capsLock, which lasts until endLocks.
    if (nextCapital) capsLock = true;
    nextCapital = true;
    return BrailleNoCharacter;
  }
  nextCapital = false;
  return c;
}

}  // namespace

std::uint8_t BrailleCellCharacter(int dots) {
  const std::uint8_t c = cell(dots);
  return c == '\'' ? '.' : c == 0xFB ? '@' : c;
}

int BrailleChordBit(int key) {
  switch (key) {
    case 'F': return 1;
    case 'D': return 2;
    case 'S': return 4;
    case 'J': return 8;
    case 'K': return 16;
    case 'L': return 32;
    case KeySpace: return SpaceBit;
    default: return 0;
  }
}

void BrailleChordReset() {
  chordBits = keysDown = 0;
  endLocks();
}

void BrailleChordPress(int key) {
  chordBits = static_cast<std::uint8_t>(chordBits | BrailleChordBit(key));
  keysDown = static_cast<std::uint8_t>(keysDown | BrailleChordBit(key));
}

std::uint8_t BrailleChordRelease(int key, bool ctrl, int mode) {
  const bool letter = key >= 'A' && key <= 'Z';
  if (ctrl || (key != KeySpace && !letter)) {
    endLocks();
    return BrailleNoCharacter;
  }
  keysDown = static_cast<std::uint8_t>(keysDown & ~BrailleChordBit(key));
  // With F and D held, releasing F leaves 2 and types nothing; releasing D leaves 0, and chordBits
  // 3 types "b".
  if (keysDown != 0) return BrailleNoCharacter;
  std::uint8_t result;
  if (chordBits >= SpaceBit) {
    endLocks();
    // With dots, the space bar makes a control character: dots 1-3-4 ("m") Enter, 1-2-5 ("h")
    // backspace.
    result = chordBits == SpaceBit ? ' ' : static_cast<std::uint8_t>(cell(chordBits) & 31);
  } else {
    // Mode 1 takes the table's character directly, so dot 3 types an apostrophe there and a period
    // in mode 2.
    result = mode == 2 ? brazilian(BrailleCellCharacter(chordBits)) : cell(chordBits);
  }
  chordBits = 0;
  return result;
}
