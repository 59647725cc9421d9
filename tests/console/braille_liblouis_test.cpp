// Cross-check of the translator against liblouis's Portuguese grade 1 table: plain words and
// numbers must come out the same. Where the Brazilian code that the console follows differs
// from that table (written for Portugal), the console's form is the expected one; those cases
// are listed below and checked against the console's own rules in braille_translate_test.cpp.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/braille_translate.h"
#include "platform/text.h"

namespace {

// Dots of the cells as "46 14 1", "0" for a blank cell.
std::string dotNumbers(const std::vector<int>& cells) {
  std::string written;
  for (const int cell : cells) {
    if (!written.empty()) written += ' ';
    if (cell == 0) written += '0';
    for (int dot = 0; dot < 8; ++dot) {
      if (cell & (1 << dot)) written += static_cast<char>('1' + dot);
    }
  }
  return written;
}

std::string ours(const std::string& utf8) {
  std::vector<int> cells;
  for (const char code : BrailleTranslate(Cp1252FromUtf8(utf8))) cells.push_back(BrailleCell(static_cast<std::uint8_t>(code)));
  return dotNumbers(cells);
}

// The lines through lou_translate, each as the dots of its cells (Unicode braille patterns). The
// input file is the test's own: the tests run in parallel, several builds' too.
std::vector<std::string> liblouis(const std::vector<std::string>& lines) {
  const std::string input = ::testing::TempDir() + "/braille_liblouis_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                            std::to_string(std::random_device{}()) + ".txt";
  FILE* file = std::fopen(input.c_str(), "w");
  if (file == nullptr) return {};
  for (const std::string& line : lines) std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
  const std::string command = "/usr/bin/lou_translate --forward unicode.dis,pt-pt-g1.utb < '" + input + "'";
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return {};
  std::vector<std::string> translated;
  std::vector<int> cells;
  int c = 0;
  while ((c = std::fgetc(output)) != EOF) {
    if (c == '\n') {
      translated.push_back(dotNumbers(cells));
      cells.clear();
    } else if (c == 0xE2) {  // U+2800-U+28FF: E2 A0-A3 xx
      const int second = std::fgetc(output), third = std::fgetc(output);
      cells.push_back(((second & 0x03) << 6) | (third & 0x3F));
    } else {
      cells.push_back(-1);  // not a cell: cannot match
    }
  }
  pclose(output);
  std::remove(input.c_str());
  return translated;
}

TEST(BrailleLiblouis, PlainWordsAndNumbersAgreeWithThePortugueseTable) {
  const std::vector<std::string> words = {
      "Casa", "ONU", "2003", "1,5", "1.000", "(3)", "(12)", "[5]", "coração", "você", "açúcar", "avó",
      "pôr", "útil", "além", "Brasil", "São Paulo", "mensagem", "correio", "caderno", "1998", "3,14",
      "42", "pé-de-moleque", "Ângela", "ímã", "ônibus", "água", "às", "têm", "põe", "Luís", "Eça",
      "fim.", "Sr.", "50%", "R$ 10,50", "e/ou",
  };
  const std::vector<std::string> theirs = liblouis(words);
  ASSERT_EQ(theirs.size(), words.size()) << "lou_translate (liblouis-bin) did not translate the words";
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(ours(words[i]), theirs[i]) << words[i];
}

// The Brazilian code's own choices, where the Portuguese table writes otherwise: a short group
// after a point is a new number (12.05), a run of capitals is ended by the letter sign before
// small letters (ONUs) where the table marks each capital, a letter a-j after a number takes the
// letter sign (3a), and ordinals are written with the lower digits (1º, 2ª).
TEST(BrailleLiblouis, TheBrazilianChoicesDifferFromThePortugueseTable) {
  const std::vector<std::string> words = {"12.05", "ONUs", "3a", "1º", "2ª"};
  const std::vector<std::string> expected = {"3456 1 12 3 3456 245 15", "46 46 135 1345 136 5 234", "3456 14 5 1",
                                             "3456 2 135", "3456 23 1"};
  const std::vector<std::string> theirs = liblouis(words);
  ASSERT_EQ(theirs.size(), words.size()) << "lou_translate (liblouis-bin) did not translate the words";
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(ours(words[i]), expected[i]) << words[i];
    EXPECT_NE(theirs[i], expected[i]) << words[i] << ": the Portuguese table now agrees; drop it from this list";
  }
}

}  // namespace
