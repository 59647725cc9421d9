// Bad input: any byte, very long lines, huge numbers and malformed data files go through every
// stage without a crash or a read outside a buffer (run under AddressSanitizer with
// -DTECORA_SANITIZE=ON).
#include <gtest/gtest.h>

#include <random>

#include "portug_fixture.h"
#include "tradutor/portug/exceptions.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/preprocess.h"
#include "tradutor/portug/prosody.h"
#include "tradutor/portug/rules.h"

namespace {

// The voice's tables are shared by the whole process, so they are dropped after each test. A fatal
// failure while loading them in SetUp keeps the test body from running.
class BadInput : public ::testing::Test {
 protected:
  void SetUp() override { LoadRealVoice(); }
  void TearDown() override { PortugDiscard(); }
};

// Every score line is a comment, empty, or "name duration [position pitch]...".
void expectScoreLines(const std::vector<std::string>& score) {
  // The ASSERT macros return from this helper alone, so after a bad line the calling test still
  // goes on with its next input.
  for (const std::string& line : score) {
    if (line.empty() || line[0] == ';') continue;
    std::size_t blank = line.find(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    ASSERT_GT(blank, 0u) << line;
    // Signs and whole numbers are accepted, a decimal point is not: the score must be rounded to
    // integers before it gets here.
    for (std::size_t i = blank + 1; i < line.size(); ++i)
      ASSERT_TRUE(line[i] == ' ' || line[i] == '-' || (line[i] >= '0' && line[i] <= '9')) << line;
  }
}

// A byte is tried alone, between letters, doubled, and beside a digit, since neighbours decide how
// a character is read.
TEST_F(BadInput, EveryByteAloneAndTogether) {
  std::string all;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    all += one;
    TextPreprocess(one);
    expectScoreLines(PortugScore(one));
    expectScoreLines(PortugScore("a" + one + "b " + one + one + "9" + one));
  }
  expectScoreLines(PortugScore(all));
}

// Length and magnitude are pushed separately: 100 000 characters of words, of one letter, of stops
// and of digits, then numbers too big for 64 bits.
TEST_F(BadInput, LongLinesAndHugeNumbers) {
  std::string longLine;
  for (int i = 0; longLine.size() < 100000; ++i) longLine += "palavra" + std::to_string(i % 997) + ", ";
  // Cuts the text to exactly 100 000 characters, which may fall in the middle of a word.
  longLine.resize(100000);
  expectScoreLines(PortugScore(longLine));
  expectScoreLines(PortugScore(std::string(100000, 'a')));  // one word of 100 000 letters
  std::string endings(100000, 'S');  // every ending stripped and retried
  ExceptionApply(endings);
  EXPECT_EQ(endings, std::string(100000, 'S'));
  expectScoreLines(PortugScore(std::string(100000, '.')));
  expectScoreLines(PortugScore(std::string(100000, '7')));
  // Forty digits are twice as many as the 20 of UINT64_MAX, so converting the run in one piece
  // would overflow.
  std::string forty(40, '9');
  EXPECT_FALSE(TextPreprocess(forty).empty());
  EXPECT_FALSE(TextPreprocess("1." + forty + "," + forty + "º").empty());
  EXPECT_FALSE(TextPreprocess("-" + forty + "-" + forty).empty());
  // UINT64_MAX is 18 446 744 073 709 551 615, so its words must begin with the 18 of the highest
  // group.
  EXPECT_EQ(CardinalWords(UINT64_MAX).substr(0, 7), "dezoito");
}

TEST_F(BadInput, RandomTextThroughTheWholeChain) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(14);
  const std::string pieces[] = {"1", "0", ".", ",", "-", " ", "...", "º", "ª", "o.", "as.",
                                "Sr", "BR", "ão", "\xE3", "\xAA", "\xBA", "?", "!", "\xA8", ">",
                                "rr", "qu", "gu", "a", "e", "\xC7", "\xFF", "\x80", "\t", "\n"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Between 0 and 39 pieces, so empty texts occur too. About one piece in three is a random
    // byte, the rest come from the list of marks that steer the number and abbreviation rules.
    int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      if (random() % 3 == 0) text += static_cast<char>(random() % 256);
      else text += pieces[random() % std::size(pieces)];
    }
    TextPreprocess(text);
    // The factors shorten durations to 13 % and double the pitch, so rounding of very small
    // durations is exercised as well.
    expectScoreLines(PortugScore(text, 0.13, 2.0));
  }
}

TEST(MalformedDataFiles, LoadWithoutCrashing) {
  std::string junk;
  std::mt19937 random(8);
  for (int i = 0; i < 20000; ++i) {
    int c = static_cast<int>(random() % 256);
    // Zero bytes are replaced, so the junk contains no NUL, and opening brackets turn up twice as
    // often as other bytes.
    junk += static_cast<char>(c == 0 ? '(' : c);
    if (random() % 17 == 0) junk += "\n";
  }
  const char* rules = "(\n()\n((((((((\n)(\n(A\n(A)\n(A)=\nAAAAAAAAA(BBBBBBBB)CCCCCCC=DDDDDDDDDDDDDDDDDDDDDDDDD\n"
                      "(\x01)=x\n(A)=&&&&&&&&&&&&&&\n#%](A)[+*&\\=a|b|c\n";
  // Rules, exceptions and abbreviations are read leniently: malformed lines do not fail the load.
  // The prosody file does fail, because its section headings are required.
  EXPECT_TRUE(RulesLoad(WriteCp1252File("bad.nrl", std::string(rules) + junk)));
  EXPECT_TRUE(ExceptionsLoad(WriteCp1252File("bad.exc", "=\n==\nA=\n=B\nS=|\n" + junk)));
  EXPECT_TRUE(AbbreviationsLoad(WriteCp1252File("bad.abr", "=\n;\n   \nA=" + std::string(5000, 'x') + "\n" + junk)));
  EXPECT_FALSE(ProsodyLoad(WriteCp1252File("bad.pro", junk)));
  DiphoneListLoad(WriteCp1252File("bad.dfn", junk));
  // The scores are not compared with anything. Reaching the end with these half-sensible tables
  // loaded is the whole check.
  for (const char* text : {"AAAA", "SSSSMMMMS", "ABCDEFG", "", "(((", "a a a a"}) {
    std::vector<std::string> score = PortugScore(Cp(text));
    std::string word = Cp(text);
    ExceptionApply(word);
  }
  PortugDiscard();
}

// The three sections are present but empty, which is enough for a successful load, and "_" then
// has the default 100 ms. Text, an overflowing number and a missing number after "_" fall back to
// that value, and a stress mark with no phoneme behind it gives an empty line.
TEST(MalformedDataFiles, UnreadablePauseDurationIsThePlainPause) {
  ASSERT_TRUE(ProsodyLoad(WriteCp1252File("pause.pro", "[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n")));
  DiphoneListSet({"_-_"});
  EXPECT_EQ(TimeAndPitch({"_ x", "_ 99999999999", "_ ", ">", "\xA8"}, 1.0, 1.0),
            (std::vector<std::string>{"_ 100", "_ 100", "_ 100", "", ""}));
  PortugDiscard();
}

}  // namespace
