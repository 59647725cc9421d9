#pragma once
// The loaded prosody configuration, shared by the file reader and the stages (private to the
// Portuguese voice's prosody; callers use prosody.h).

#include <array>
#include <string>
#include <vector>

namespace portug {

struct Duration {
  std::string name;  // at most 2 characters
  int milliseconds = 100;
};
struct Keyword {
  std::string word;   // upper case
  std::string klass;  // at most 2 characters
};
struct Pattern {
  std::string previous, current, next;  // at most 3 characters each; empty: any
  std::string specification;            // 3 characters; "?" first: the previous token's last
};
struct ProsodyTables {
  std::vector<Duration> durations;  // file order
  std::vector<Keyword> keywords;    // sorted by word
  std::vector<Pattern> patterns;    // file order
  int baseFrequency = 230;
  std::array<int, 10> pitchTable{};
};

extern ProsodyTables prosody;
extern std::vector<std::string> diphones;  // upper case, sorted

}  // namespace portug
