#pragma once
// The six-key braille keyboard typed on the ordinary keyboard: F D S J K L are dots 1 to 6,
// the space bar adds 64. A chord is read when its last key goes up. Mode 1 types the cell's
// character; mode 2 adds the Brazilian rules (capital sign, caps lock, number sign).

#include <cstdint>

constexpr std::uint8_t BrailleNoCharacter = 254;

// The character of a cell (dots 1-6 in bits 0-5) with the signs of the Brazilian code: dot 3 the
// period, dots 1-5-6 the at sign. Chords typed on a braille display mean these characters.
std::uint8_t BrailleCellCharacter(int dots);

// The chord bit of a virtual key (dot 1 = 1 ... dot 6 = 32, space bar 64); 0 for other keys.
int BrailleChordBit(int key);
// Forgets the chord in progress and the mode-2 flags.
void BrailleChordReset();
void BrailleChordPress(int key);  // a chord key went down
// A key went up in braille keyboard mode. Answers the character the completed chord types, or
// BrailleNoCharacter while chord keys are still held or when the chord types nothing. Ctrl or a
// key that is neither a letter nor the space bar only ends caps lock and number mode.
std::uint8_t BrailleChordRelease(int key, bool ctrl, int mode);
