#pragma once
// Text to Brazilian braille, for the line shown on a refreshable braille display. Translation
// gives an intermediate code, one byte per cell: capitals become the capital sign "{" (twice for
// a run of capitals, ended by "~" before small letters), numbers the number sign "#" and the
// letters a-j, ordinals and fractions the lower-cell digits, and the signs of the Portuguese
// braille code their one to three cells. BrailleCells turns that code into display cells.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The intermediate code of a text (Windows-1252). Every byte of the result has a cell.
std::string BrailleTranslate(std::string_view text);

// The cell of one byte of the intermediate code: bits 0-5 are dots 1-6 (dots 7 and 8 are never
// set). A byte that stands for no cell gives the blank cell 0.
std::uint8_t BrailleCell(std::uint8_t code);

// The cells of a text for a display of count cells: translated, padded with blank cells or cut
// to count.
std::vector<std::uint8_t> BrailleCells(std::string_view text, int count);
