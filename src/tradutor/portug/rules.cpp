/*
 * Turns the letters of a word into phonemes with context rules read from a file. RulesLoad files
 * each rule in a shared table under the first letter it matches, keeping file order.
 * TranscribeWord walks the word from left to right, and the first rule that fits at a letter
 * writes its output and uses up the matched letters. A rule fits when its letters agree, then its
 * left context read backwards, then its right context read forwards. RulesLoad has to run first:
 * with an empty table a word yields a single empty phoneme.
 */
#include "tradutor/portug/rules.h"

#include <array>
#include <cstdint>

#include "tradutor/portug/latin1.h"

using portug::AsciiUpper;
using portug::Latin1;

namespace {

constexpr std::size_t MaxContext = 5;
constexpr std::size_t MaxOutput = 20;
constexpr std::size_t UsedOutput = 11;

struct Rule {
  std::string left;   // read from its last character to its first
  std::string match;  // ASCII upper case
  std::string right;
  std::string output;  // at most the first 11 characters
};

std::array<std::vector<Rule>, 256> table;
int ruleCount = 0;

constexpr portug::ByteSet Vowels =
    portug::MakeByteSet(Latin1(u8"AEIOUÀÁÂÃÉÊÌÍÓÔÕÙÚÜ"), true);
constexpr portug::ByteSet Consonants =
    portug::MakeByteSet(Latin1(u8"BCDFGHJKLMNPQRSTVWXYZÇÑ"), true);
constexpr portug::ByteSet OpenBackVowels = portug::MakeByteSet(Latin1(u8"AOÁÂÓÔ"), true);
constexpr portug::ByteSet FrontVowels = portug::MakeByteSet(Latin1(u8"EIÉÍ"), true);
constexpr portug::ByteSet Continuants = portug::MakeByteSet("LMNRZ", true);
constexpr portug::ByteSet FinalConsonants = portug::MakeByteSet("NRS", true);

// k is moved only by symbols that use up a letter. With left "%C" at p = 1 of "CASA", C takes
// word[0], k becomes 0 and "%" then accepts the word's start.
bool leftMatches(std::string_view context, std::string_view word, std::size_t p) {
  // k: number of letters still to the left (the 1-based cursor of the Part).
  std::size_t k = p;
  for (std::size_t j = context.size(); j-- > 0;) {
    unsigned char symbol = static_cast<unsigned char>(context[j]);
    unsigned char letter = k >= 1 ? static_cast<unsigned char>(word[k - 1]) : 0;
    switch (symbol) {
      case '#':
        if (k < 1 || !Vowels(letter)) return false;
        --k;
        break;
      case '%':
        if (k != 0) return false;
        break;
      case ']':
        if (k < 1 || !OpenBackVowels(letter)) return false;
        --k;
        break;
      // Either the start of the word or a vowel, which is then used up.
      case '_':
        if (k == 0) break;
        if (!Vowels(letter)) return false;
        --k;
        break;
      case '|':
        if (k < 1 || !FinalConsonants(letter)) return false;
        --k;
        break;
      default:
        if (k < 1 || AsciiUpper(letter) != AsciiUpper(symbol)) return false;
        --k;
    }
  }
  return true;
}

bool rightMatches(std::string_view context, std::string_view word, std::size_t k) {
  // k: 0-based index of the letter after the matched ones.
  const std::size_t n = word.size();
  for (unsigned char symbol : context) {
    unsigned char letter = k < n ? static_cast<unsigned char>(word[k]) : 0;
    switch (symbol) {
      case '#':
        if (k >= n || !Vowels(letter)) return false;
        ++k;
        break;
      case '%':
        if (k < n) return false;
        break;
      case '&':
        if (k >= n || !Continuants(letter)) return false;
        ++k;
        break;
      // Looks at the letter without using it up, so the next symbol tests the same one; "[" below
      // does likewise.
      case '*':
        if (k >= n || !Consonants(letter) || AsciiUpper(letter) == 'L' || AsciiUpper(letter) == 'R')
          return false;
        break;
      case '+':
        if (k >= n || !FrontVowels(letter)) return false;
        ++k;
        break;
      case '[':
        if (k >= n) break;
        if (!Consonants(letter) || AsciiUpper(letter) == 'H') return false;
        break;
      // An optional S, which never fails: "\%" accepts the end of the word with or without a final
      // S.
      case '\\':
        if (k < n && AsciiUpper(letter) == 'S') ++k;
        break;
      default:
        if (k >= n || AsciiUpper(letter) != AsciiUpper(symbol)) return false;
        ++k;
    }
  }
  return true;
}

bool ruleMatches(const Rule& rule, std::string_view word, std::size_t p) {
  // Must come first: the loop below indexes word up to the end of match.
  if (p + rule.match.size() > word.size()) return false;
  for (std::size_t i = 0; i < rule.match.size(); ++i) {
    if (AsciiUpper(static_cast<unsigned char>(word[p + i])) !=
        static_cast<unsigned char>(rule.match[i]))
      return false;
  }
  return leftMatches(rule.left, word, p) && rightMatches(rule.right, word, p + rule.match.size());
}

}  // namespace

void RulesDiscard() {
  for (auto& list : table) list.clear();
  ruleCount = 0;
}

int RulesCount() { return ruleCount; }

bool RulesLoad(std::string_view path) {
  RulesDiscard();
  std::vector<std::string> lines;
  if (!portug::ReadLines(path, lines)) return false;
  for (const std::string& line : lines) {
    if (line.empty() || line.front() == ';') continue;
    std::size_t open = line.find('(');
    if (open == std::string::npos) continue;
    std::size_t close = line.find(')', open + 1);
    Rule rule;
    rule.left = line.substr(0, std::min(open, MaxContext));
    std::string_view rest = std::string_view(line).substr(open + 1);
    // Without ")" the rest of the line is the match, and right and output stay empty. In "A(B)C=x"
    // open is 1 and close 3, so the length is 1.
    std::size_t matchEnd = close == std::string::npos ? rest.size() : close - open - 1;
    rule.match = std::string(rest.substr(0, std::min(matchEnd, MaxContext)));
    // An empty match would have no first letter to file it under and would never move
    // TranscribeWord forward.
    if (rule.match.empty()) continue;
    for (char& c : rule.match) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
    if (close != std::string::npos) {
      std::string_view after = std::string_view(line).substr(close + 1);
      std::size_t equals = after.find('=');
      rule.right = std::string(after.substr(0, std::min(equals, after.size())).substr(0, MaxContext));
      if (equals != std::string_view::npos) {
        std::string_view output = after.substr(equals + 1);
        output = output.substr(0, std::min(output.find('|'), output.size()));
        rule.output = std::string(output.substr(0, std::min(MaxOutput, UsedOutput)));
      }
    }
    unsigned char first = static_cast<unsigned char>(rule.match.front());
    if (first < 32) continue;
    table[first].push_back(std::move(rule));
    ++ruleCount;
  }
  return true;
}

void TranscribeWord(std::string_view word, int stress, std::vector<std::string>& phonemes) {
  const std::size_t n = word.size();
  // The mark goes once, at the first rule starting at or after the stressed letter.
  std::size_t markAt = stress < 1 ? SIZE_MAX : static_cast<std::size_t>(stress - 1);
  std::string pending;
  std::size_t p = 0;
  while (p < n) {
    const auto& rules = table[AsciiUpper(static_cast<unsigned char>(word[p]))];
    const Rule* chosen = nullptr;
    for (const Rule& rule : rules) {
      if (ruleMatches(rule, word, p)) {
        chosen = &rule;
        break;
      }
    }
    // A letter without a fitting rule is passed over silently and gives no phoneme.
    if (chosen == nullptr) {
      ++p;
      continue;
    }
    for (char c : chosen->output) {
      // A rule with empty output leaves the mark for the next rule that writes something. With
      // stress 2, a first rule taking two letters leaves it to the rule at p = 2.
      if (p >= markAt) {
        pending += '>';
        markAt = SIZE_MAX;
      }
      if (c == '&') {
        phonemes.push_back(std::move(pending));
        // A moved-from string has no specified content, so it is emptied before reuse.
        pending.clear();
      } else {
        pending += c;
      }
    }
    if (!chosen->output.empty()) {
      phonemes.push_back(std::move(pending));
      pending.clear();
    }
    p += chosen->match.size();
  }
  // pending is empty here, so this adds the empty line that ends the word, on which TimeAndPitch
  // resets its lengthening.
  phonemes.push_back(std::move(pending));
}
