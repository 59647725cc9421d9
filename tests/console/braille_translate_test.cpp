#include "console/braille_translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cells written as dot numbers separated by blanks, "0" for the blank cell: "46 14 1".
std::string dotsOf(std::string_view text) {
  std::string written;
  for (const char code : BrailleTranslate(text)) {
    const std::uint8_t cell = BrailleCell(static_cast<std::uint8_t>(code));
    if (!written.empty()) written += ' ';
    if (cell == 0) written += '0';
    for (int dot = 0; dot < 6; ++dot) {
      if (cell & (1 << dot)) written += static_cast<char>('1' + dot);
    }
  }
  return written;
}

struct Case {
  const char* text;
  const char* cells;
};

TEST(BrailleTranslate, TheExamplesOfTheBrazilianCode) {
  const Case cases[] = {
      {"Casa", "46 14 1 234 1"},
      {"ONU", "46 46 135 1345 136"},
      {"ONUs", "46 46 135 1345 136 5 234"},
      {"2003", "3456 12 245 245 14"},
      {"1,5", "3456 1 2 15"},
      {"12.05", "3456 1 12 3 3456 245 15"},
      {"1.000", "3456 1 3 245 245 245"},
      {"1\xBA", "3456 2 135"},
      {"2as.", "3456 23 1 234"},
      {"(3)", "126 3456 14 345"},
      {"(a)", "126 3 1 6 345"},
      {"3a", "3456 14 5 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(dotsOf(c.text), c.cells) << c.text;
}

TEST(BrailleTranslate, WordsNumbersAndSigns) {
  const Case cases[] = {
      // Words: accented letters, hyphens, a capital inside a word, capitals run to the end.
      {"ma\xE7\xE3 p\xE9-de-moleque", "134 1 12346 345 0 1234 123456 36 145 15 36 134 135 123 15 12345 136 15"},
      {"S\xE3o Jo\xE3o", "46 234 345 135 0 46 245 135 345 135"},
      {"\xC9 OK", "46 123456 0 46 46 135 13"},
      {"\xC1gua", "46 12356 1245 136 1"},
      // Numbers: ordinals with their endings, money, a small letter after a number, k-z do not
      // need the letter sign, a date with its short groups.
      {"1a. 2o. 3\xAA 10os.", "3456 2 1 0 3456 23 135 0 3456 25 1 0 3456 2 356 135 234"},
      {"R$ 1,50", "46 1235 56 0 3456 1 2 15 245"},
      {"2b 5km", "3456 12 5 12 0 3456 15 13 134"},
      {"15.10.2003", "3456 1 15 3 3456 1 245 3 12 245 245 14"},
      {"1.5.", "3456 1 3 3456 15 3"},
      // Brackets: around a number one cell each, square ones too; an ordinary bracket that is
      // open makes the closing one ordinary as well.
      {"[12]", "12356 3456 1 12 23456"},
      {"(a3)", "126 3 1 3456 14 6 345"},
      {"(3 x)", "126 3 3456 14 0 1346 6 345"},
      // Signs of the ordinary table.
      {"50%", "3456 15 245 456 356"},
      {"e/ou", "15 6 2 135 136"},
      {"\x80 \x85 \x89", "4 15 0 3 3 3 0 456 356 356"},
      {"\x93oi\x94 \x91oi\x92 \xABoi\xBB", "236 135 24 236 0 56 236 135 24 56 236 0 6 236 135 24 6 236"},
      {"\x95 \x96 \x97 \xAD \xA7", "246 135 0 36 36 0 36 36 0 36 36 0 234 234"},
      {"\xB9\xB2\xB3", "16 3456 1 16 3456 12 16 3456 14"},
      {"\xBC\xBD\xBE", "3456 2 145 3456 2 12 3456 25 145"},
      {"\xDF \x9C \xE6", "45 12 0 135 15 0 1 15"},
      {"a*b? c_d \\", "1 35 12 26 0 14 456 145 0 5 3"},
      {"fim.", "124 24 134 3"},
      // The grave accent: fractions, the signs of formulas, or itself.
      {"`3/4", "3456 25 145"},
      {"`12", "3456 2 23"},
      {"a `+ b `x `e `{ `}", "1 0 235 0 12 0 236 0 4 15 0 5 123 0 456 2"},
      {"`\"`%`'`(`)`-`.`/`:`=`O`[`\\`]`^`_`\xF7", "1256 1256 456 356 356 1256 126 345 36 3 256 256 2356 356 12356 16 23456 16 5 256 5 256"},
      {"` `a", "6 0 6 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(dotsOf(c.text), c.cells) << c.text;
}

}  // namespace

namespace {

TEST(BrailleTranslate, EveryByteHasACellAndLinesArePaddedOrCut) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  for (int start = 0; start < 256; ++start) {
    // Each byte at the start, in the middle of a word and after a digit.
    const std::string text = everyByte.substr(static_cast<std::size_t>(start)) + "a1" + everyByte;
    for (const char code : BrailleTranslate(text)) {
      const auto byte = static_cast<std::uint8_t>(code);
      EXPECT_TRUE(BrailleCell(byte) != 0 || byte == ' ') << "byte " << int(byte) << " has no cell";
      EXPECT_LT(BrailleCell(byte), 64);
    }
  }

  const std::vector<std::uint8_t> casa{0x28, 0x09, 0x01, 0x0E, 0x01};  // dots 46, 14, 1, 234, 1
  std::vector<std::uint8_t> padded = casa;
  padded.resize(12, 0);
  EXPECT_EQ(BrailleCells("Casa", 12), padded);
  EXPECT_EQ(BrailleCells("Casa   ", 12), padded);
  EXPECT_EQ(BrailleCells("Casa", 3), std::vector<std::uint8_t>(casa.begin(), casa.begin() + 3));
  EXPECT_EQ(BrailleCells(std::string(200, 'a'), 200), std::vector<std::uint8_t>(200, 1));
  EXPECT_TRUE(BrailleCells("Casa", 0).empty());
}

}  // namespace
