#pragma once
// One line of the phonetic score: "name duration [position pitch]...", a comment (";" first),
// an empty line, or the flush command "#". Durations in milliseconds, positions in percent of
// the phoneme, pitch in hertz; numbers may have decimals.

#include <string>
#include <string_view>
#include <vector>

inline constexpr double ScoreLongestPhone = 30000;  // ms
inline constexpr double ScoreLowestPitch = 20;      // Hz
inline constexpr double ScoreHighestPitch = 1000;   // Hz
inline constexpr std::size_t ScoreMostPoints = 100;  // pitch points on one phoneme

struct ScorePoint {
  double position;  // 0..100
  double hertz;
};

struct ScorePhone {
  std::string name;
  double duration = 0;  // ms, > 0
  std::vector<ScorePoint> points;
};

enum class ScoreLine { Phone, Nothing, Flush, Error };

// Reads one line (its line end, if any, is ignored). On Error, error says what was wrong.
ScoreLine ScoreParseLine(std::string_view line, ScorePhone& phone, std::string& error);
