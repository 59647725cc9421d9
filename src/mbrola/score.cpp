/*
 * Turns one line of score text into a result code and, for a phoneme, a filled record. The line is
 * cut into words, the first word decides what kind of line it is, and the remaining words are
 * checked as numbers against the header's limits. No state is kept between calls.
 */
#include "mbrola/score.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits at blanks.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !blank(line[at])) ++at;
    // Trailing blanks leave at equal to start, so no word is ever empty; ScoreParseLine relies on
    // this when it reads parts[0][0].
    if (at > start) out.push_back(line.substr(start, at - start));
  }
  return out;
}

// A whole decimal number (sign, digits, optional fraction), nothing else.
bool number(std::string_view word, double& value) {
  if (word.empty() || word.size() > 32) return false;
  const std::string text(word);
  char* end = nullptr;
  // strtod sets errno only on failure, so a stale value would reject a good number.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value)) return false;
  // strtod also takes hexadecimal, infinities and exponents; the score has none of them.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
  return true;
}

}  // namespace

ScoreLine ScoreParseLine(std::string_view line, ScorePhone& phone, std::string& error) {
  const std::vector<std::string_view> parts = words(line);
  if (parts.empty() || parts[0][0] == ';') return ScoreLine::Nothing;
  if (parts[0] == "#") return ScoreLine::Flush;
  // Cleared before the checks, so after an Error phone may be partly filled; Nothing and Flush
  // leave it untouched.
  phone = {};
  phone.name = parts[0];
  if (parts.size() < 2) {
    error = "no duration: " + std::string(line);
    return ScoreLine::Error;
  }
  if (!number(parts[1], phone.duration) || phone.duration <= 0 || phone.duration > ScoreLongestPhone) {
    error = "bad duration: " + std::string(line);
    return ScoreLine::Error;
  }
  // Name and duration plus whole pairs make an even count: "a 120 50 110" has four words, one
  // point.
  if (parts.size() % 2 != 0) {
    error = "a position without its pitch: " + std::string(line);
    return ScoreLine::Error;
  }
  if ((parts.size() - 2) / 2 > ScoreMostPoints) {
    error = "too many pitch points: " + phone.name;
    return ScoreLine::Error;
  }
  for (std::size_t i = 2; i + 1 < parts.size(); i += 2) {
    ScorePoint point{};
    if (!number(parts[i], point.position) || point.position < 0 || point.position > 100 ||
        !number(parts[i + 1], point.hertz) || point.hertz < ScoreLowestPitch || point.hertz > ScoreHighestPitch) {
      error = "bad pitch point: " + std::string(line);
      return ScoreLine::Error;
    }
    phone.points.push_back(point);
  }
  return ScoreLine::Phone;
}
