#include <gtest/gtest.h>

#include "console/braille.h"
#include "platform/braille_display.h"
#include "platform/events.h"

namespace {

constexpr std::uint32_t Dot1 = 1, Dot2 = 2, Dot3 = 4, Dot4 = 8, Dot5 = 16, Dot6 = 32, Dot7 = 64, Dot8 = 128;

struct KeyCase {
  const char* what;
  int kind;
  std::uint32_t code;
  std::uint8_t character, extended;
};

// Chords that the virtual display of the daemon test cannot send (dots 7 and 8, the space key),
// and the daemon's translated keys.
TEST(BrailleKeyEvent, ChordsAndKeysGiveTheirQueueBytes) {
  const KeyCase cases[] = {
      {"dot 7", BrailleKeyChord, Dot7, 8, 0},
      {"dot 8", BrailleKeyChord, Dot8, 13, 0},
      {"dots 7 8", BrailleKeyChord, Dot7 | Dot8, 27, 0},
      {"space", BrailleKeyChord, BrailleChordSpace, ' ', 0},
      {"space m", BrailleKeyChord, BrailleChordSpace | Dot1 | Dot3 | Dot4, 13, 0},
      {"space h", BrailleKeyChord, BrailleChordSpace | Dot1 | Dot2 | Dot5, 8, 0},
      {"space dot 3", BrailleKeyChord, BrailleChordSpace | Dot3, '.' & 31, 0},
      {"dot 3", BrailleKeyChord, Dot3, '.', 0},
      {"dots 1 5 6", BrailleKeyChord, Dot1 | Dot5 | Dot6, '@', 0},
      {"dots 3 4", BrailleKeyChord, Dot3 | Dot4, 0xED, 0},
      {"dots 1-6", BrailleKeyChord, Dot1 | Dot2 | Dot3 | Dot4 | Dot5 | Dot6, 0xE9, 0},
      {"dot 7 with dot 1", BrailleKeyChord, Dot7 | Dot1, 'a', 0},
      {"no dots", BrailleKeyChord, 0, 0, 0},
      {"line up", BrailleKeyCommand, BrailleLineUp, 0, 72},
      {"line down", BrailleKeyCommand, BrailleLineDown, 0, 80},
      {"top", BrailleKeyCommand, BrailleTop, 0, 71},
      {"bottom", BrailleKeyCommand, BrailleBottom, 0, 79},
      {"unknown command", BrailleKeyCommand, 99, '?', 0},
      {"character", BrailleKeyCharacter, 0xE7, 0xE7, 0},
      {"control c", BrailleKeyCharacter, 'c' | BrailleKeyWithControl, 3, 0},
      {"F1", BrailleKeyKey, KeyF1, 0, 59},
      {"F12", BrailleKeyKey, KeyF12, 0, 70},
      {"page down", BrailleKeyKey, KeyPageDown, 0, 81},
      {"tab", BrailleKeyKey, KeyTab, 9, 0},
      {"backspace", BrailleKeyKey, KeyBackspace, 8, 0},
      {"a key without meaning", BrailleKeyKey, KeyOther, '?', 0},
      {"other", BrailleKeyOther, 0, '?', 0},
  };
  for (const KeyCase& c : cases) {
    const ConsoleKey key = BrailleKeyEvent(c.kind, c.code);
    EXPECT_EQ(key.character, c.character) << c.what;
    EXPECT_EQ(key.extended, c.extended) << c.what;
  }
}

}  // namespace
