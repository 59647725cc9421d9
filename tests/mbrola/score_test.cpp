#include "mbrola/score.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Score, LinesAreReadIntoPhonemesWithTheirPitchPoints) {
  ScorePhone phone;
  std::string error;
  ASSERT_EQ(ScoreParseLine("a 80", phone, error), ScoreLine::Phone);
  EXPECT_EQ(phone.name, "a");
  EXPECT_EQ(phone.duration, 80);
  EXPECT_TRUE(phone.points.empty());

  ASSERT_EQ(ScoreParseLine("  r2\t120 0 150.5 50 230 100 99\r\n", phone, error), ScoreLine::Phone);
  EXPECT_EQ(phone.name, "r2");
  EXPECT_EQ(phone.duration, 120);
  ASSERT_EQ(phone.points.size(), 3u);
  EXPECT_EQ(phone.points[0].hertz, 150.5);
  EXPECT_EQ(phone.points[1].position, 50);
  EXPECT_EQ(phone.points[2].hertz, 99);

  ASSERT_EQ(ScoreParseLine("_ 12.5", phone, error), ScoreLine::Phone);
  EXPECT_EQ(phone.duration, 12.5);
}

TEST(Score, CommentsBlankLinesAndFlushAreNotPhonemes) {
  ScorePhone phone;
  std::string error;
  EXPECT_EQ(ScoreParseLine(";casa", phone, error), ScoreLine::Nothing);
  EXPECT_EQ(ScoreParseLine("", phone, error), ScoreLine::Nothing);
  EXPECT_EQ(ScoreParseLine(" \r\n", phone, error), ScoreLine::Nothing);
  EXPECT_EQ(ScoreParseLine("#", phone, error), ScoreLine::Flush);
}

TEST(Score, BadLinesAreErrors) {
  const char* cases[] = {
      "a",                // no duration
      "a 0",              // zero duration
      "a -40",            // negative duration
      "a 1000000",        // far too long
      "a 80x",            // not a number
      "a 0x50",           // hexadecimal
      "a inf",            // infinity
      "a nan",            // not a number
      "a 80 50",          // position without pitch
      "a 80 50 0",        // pitch 0
      "a 80 50 20000",    // pitch far too high
      "a 80 120 100",     // position beyond the phoneme
      "a 80 -5 100",      // position before it
      "a 80 50 1e3",      // exponent
  };
  for (const char* line : cases) {
    ScorePhone phone;
    std::string error;
    EXPECT_EQ(ScoreParseLine(line, phone, error), ScoreLine::Error) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(Score, TenThousandPitchPointsAreRefused) {
  std::string line = "a 100";
  for (int i = 0; i < 10000; ++i) line += " 50 120";
  ScorePhone phone;
  std::string error;
  EXPECT_EQ(ScoreParseLine(line, phone, error), ScoreLine::Error);
}

// Random lines of score characters: the reader answers without reading outside the line and
// every phoneme it accepts keeps to the limits (run under AddressSanitizer to see that).
TEST(Score, FuzzedLinesKeepToTheLimits) {
  const std::string alphabet = "a_r2 0123456789.-+;#\r\n\t xe";
  std::mt19937 random(15);
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 40, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    ScorePhone phone;
    std::string error;
    if (ScoreParseLine(line, phone, error) != ScoreLine::Phone) continue;
    ASSERT_GT(phone.duration, 0) << line;
    ASSERT_LE(phone.duration, ScoreLongestPhone) << line;
    for (const ScorePoint& p : phone.points) {
      ASSERT_GE(p.hertz, ScoreLowestPitch) << line;
      ASSERT_LE(p.position, 100) << line;
    }
  }
}

}  // namespace
