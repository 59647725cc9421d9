// Text to the bracketed phoneme strings of the diphone voice. A text is normalised to plain
// ASCII letters with accent marks as separate characters, cut into words, looked up in the
// exception table, stress-marked by spelling and rewritten letter by letter with the rules of
// "regras.rgr". Consonant-only words are passed on letter by letter as recorded-letter units.

#include "tradutor/transcription.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <vector>

#include "tradutor/dictionary_file.h"

namespace {

constexpr std::size_t ContextMax = 5;
constexpr std::size_t MatchMax = 5;
constexpr std::size_t OutputMax = 11;
constexpr DictionaryFormat ExceptionFormat = {.lineMax = 255, .entriesMax = 15000, .fold = nullptr};
constexpr int FirstListCode = 32;
constexpr int LastListCode = 95;

struct Rule {
  std::string left;
  std::string match;
  std::string right;
  std::string output;
};

std::array<std::vector<Rule>, LastListCode - FirstListCode + 1> ruleLists;
std::vector<DictionaryEntry> exceptions;

// Accented letters (Windows Latin-1 and the DOS code page) as a base letter plus an accent
// mark. nullptr keeps the byte; "" drops it (it becomes a separator like a control byte).
constexpr std::array<const char*, 128> accentTable = [] {
  std::array<const char*, 128> t{};
  auto set = [&t](int code, const char* text) { t[code - 128] = text; };
  set(128, "\xE7"); set(135, "\xE7");
  set(129, "u");    set(154, "u");
  set(130, "e'");   set(144, "e'");
  set(131, "a^");   set(132, "a~");  set(142, "a~");
  set(136, "e^");   set(138, "e`");  set(140, "i^");  set(141, "i`");
  set(143, "a'");   set(152, "~");   set(156, "oe");  set(158, "z");   set(159, "y");
  set(160, " ");    set(161, "!");   set(162, "o'");  set(163, "u'");  set(165, "nh");
  set(191, "?");
  set(157, "");     set(166, "");    set(173, "");    set(182, "");
  // Upper and lower case rows of Latin-1 share their replacements.
  const std::array<const char*, 32> letters = {
      "a`", "a'", "a^", "a~", "a~", "aa", "ae", "\xE7", "e`", "e'", "e^", "e\"", "i`", "i'", "i^", "i\"",
      "d",  "nh", "o`", "o'", "o^", "o~", "o`", nullptr, "oe", "u`", "u'", "u^", "u",  "y",  "th", "ss"};
  for (int i = 0; i < 32; ++i) {
    set(192 + i, letters[i]);
    set(224 + i, letters[i]);
  }
  set(247, nullptr);  // division sign, like the multiplication sign, stays itself
  set(255, "y");
  return t;
}();

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
bool isVowel(char c) {
  switch (lower(c)) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return true;
    default: return false;
  }
}
bool isConsonant(char c) { return isAsciiLetter(static_cast<unsigned char>(c)) && !isVowel(c); }
bool isAccentMark(char c) { return c == '"' || c == '\'' || c == '^' || c == '`' || c == '~'; }
bool isWordCharacter(char c) { return isAsciiLetter(static_cast<unsigned char>(c)) || isAccentMark(c); }
bool isPunctuation(char c) {
  return c == ' ' || c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}
bool isOpenBackVowel(char c) { return lower(c) == 'a' || lower(c) == 'o'; }
bool isFrontVowel(char c) { return lower(c) == 'e' || lower(c) == 'i'; }
bool isOneOf(char c, std::string_view set) { return set.find(lower(c)) != std::string_view::npos; }

std::vector<std::string> readLines(std::string_view path) {
  std::vector<std::string> lines;
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

bool canOpen(std::string_view path) { return std::ifstream{std::string(path), std::ios::binary}.good(); }

// left(match)right=output|comment; malformed lines are skipped.
void addRuleLine(std::string_view line) {
  if (line.empty() || line.front() == ';') return;
  const auto open = line.find('(');
  if (open == std::string_view::npos) return;
  const auto close = line.find(')', open + 1);
  if (close == std::string_view::npos) return;
  const auto equals = line.find('=', close + 1);
  if (equals == std::string_view::npos) return;
  const auto bar = line.find('|', equals + 1);
  Rule rule;
  rule.left = std::string(line.substr(0, std::min(open, ContextMax)));
  rule.match = std::string(line.substr(open + 1, std::min(close - open - 1, MatchMax)));
  rule.right = std::string(line.substr(close + 1, std::min(equals - close - 1, ContextMax)));
  const auto outputEnd = bar == std::string_view::npos ? line.size() : bar;
  rule.output = std::string(line.substr(equals + 1, std::min(outputEnd - equals - 1, OutputMax)));
  if (rule.match.empty()) return;
  const int first = static_cast<unsigned char>(rule.match.front());
  if (first < FirstListCode || first > LastListCode) return;
  ruleLists[first - FirstListCode].push_back(std::move(rule));
}

// A word of letters and accent marks, positions 1..n as in the rules; 0 and n + 1 are the
// word boundaries.
struct Word {
  std::string text;
  int vowels = 0;
  bool explicitAccent = false;

  int size() const { return static_cast<int>(text.size()); }
  char at(int k) const { return text[k - 1]; }
};

Word makeWord(std::string text) {
  Word w;
  w.text = std::move(text);
  for (std::size_t i = 0; i < w.text.size(); ++i) {
    if (isVowel(w.text[i])) ++w.vowels;
    if (i > 0 && isAccentMark(w.text[i]) && w.text[i] != '"') w.explicitAccent = true;
  }
  return w;
}

bool leftContextMatches(const Word& w, std::string_view context, int p) {
  int k = p - 1;
  for (auto it = context.rbegin(); it != context.rend(); ++it) {
    switch (*it) {
      case '#':
        if (k < 1 || !(isVowel(w.at(k)) || isAccentMark(w.at(k)))) return false;
        while (k >= 1 && (isVowel(w.at(k)) || isAccentMark(w.at(k)))) --k;
        break;
      case '%':
        if (k != 0) return false;
        break;
      case ']':
        if (k >= 1 && isOpenBackVowel(w.at(k))) k -= 1;
        else if (k >= 2 && isAccentMark(w.at(k)) && isOpenBackVowel(w.at(k - 1))) k -= 2;
        else return false;
        break;
      case '_':
        if (k == 0) break;
        if (isVowel(w.at(k))) k -= 1;
        else if (k >= 2 && isAccentMark(w.at(k)) && isVowel(w.at(k - 1))) k -= 2;
        else return false;
        break;
      case '|':
        if (k < 1 || !isOneOf(w.at(k), "nrs")) return false;
        --k;
        break;
      default:
        if (k < 1 || upper(w.at(k)) != *it) return false;
        --k;
    }
  }
  return true;
}

bool rightContextMatches(const Word& w, std::string_view context, int k) {
  const int n = w.size();
  for (char symbol : context) {
    switch (symbol) {
      case '#':
        if (k > n || !(isVowel(w.at(k)) || isAccentMark(w.at(k)))) return false;
        while (k <= n && (isVowel(w.at(k)) || isAccentMark(w.at(k)))) ++k;
        break;
      case '%':
        if (k != n + 1) return false;
        break;
      case '&':
        if (k > n || !isOneOf(w.at(k), "lmnrz")) return false;
        ++k;
        break;
      case '*':
        if (k > n || !isConsonant(w.at(k)) || isOneOf(w.at(k), "rl")) return false;
        break;
      case '+':
        if (k > n || !isFrontVowel(w.at(k))) return false;
        ++k;
        if (k <= n && isAccentMark(w.at(k))) ++k;
        break;
      case '[':
        if (k <= n && (!isConsonant(w.at(k)) || lower(w.at(k)) == 'h')) return false;
        break;
      case '\\':
        if (k <= n && lower(w.at(k)) == 's') ++k;
        break;
      default:
        if (k > n || upper(w.at(k)) != symbol) return false;
        ++k;
    }
  }
  return true;
}

const Rule* findRule(const Word& w, int p) {
  const int code = static_cast<unsigned char>(upper(w.at(p)));
  if (code < FirstListCode || code > LastListCode) return nullptr;
  const int n = w.size();
  for (const Rule& rule : ruleLists[code - FirstListCode]) {
    const int length = static_cast<int>(rule.match.size());
    if (p + length - 1 > n) continue;
    bool matches = true;
    for (int i = 0; i < length && matches; ++i) matches = upper(w.at(p + i)) == rule.match[i];
    if (matches && leftContextMatches(w, rule.left, p) && rightContextMatches(w, rule.right, p + length))
      return &rule;
  }
  return nullptr;
}

std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  const auto letterAt = [&text](std::size_t i) {
    return i < text.size() && isAsciiLetter(static_cast<unsigned char>(text[i]));
  };
  const auto separator = [&out] { out.append(" \0 ", 3); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool besideLetter = (i > 0 && letterAt(i - 1)) || letterAt(i + 1);
    if ((c == 'W' || c == 'w') && besideLetter) {
      out += 'u';
    } else if ((c == 'Y' || c == 'y') && besideLetter) {
      out += 'i';
    } else if (c == '\'' && i > 0 && lower(text[i - 1]) == 'd') {
      continue;
    } else if (c < 32) {
      separator();
    } else if (c < 128) {
      out += char(c);
    } else if (const char* replacement = accentTable[c - 128]; replacement == nullptr) {
      out += char(c);
    } else if (*replacement == '\0') {
      separator();
    } else {
      out += replacement;
    }
  }
  std::string result;
  result.reserve(out.size());
  for (char c : out) {
    if (c == '\xE7') result += "ss";
    else result += c;
  }
  return result;
}

// Takes the next word at p (0-based) and moves p past it; false at the end of the text.
bool takeWord(const std::string& text, std::size_t& p, std::string& word) {
  while (p < text.size() && text[p] == ' ') ++p;
  if (p >= text.size()) return false;
  const char first = lower(text[p]);
  word.assign(1, first);
  ++p;
  if (!isAsciiLetter(static_cast<unsigned char>(first))) return true;
  while (p < text.size() && isWordCharacter(text[p])) word += lower(text[p++]);
  return true;
}

// The replacement for the word, also for its stem before a trailing run of "s" and "m".
std::string applyExceptions(const std::string& word) {
  std::string stem = word;
  std::string suffix;
  for (;;) {
    if (const DictionaryEntry* e = DictionaryFind(exceptions, stem)) return e->respelling + suffix;
    if (stem.empty() || (stem.back() != 's' && stem.back() != 'm')) return word;
    suffix.insert(suffix.begin(), stem.back());
    stem.pop_back();
  }
}

// Upper-cases the stressed vowel by Portuguese spelling, scanning from the last letter.
void markStress(Word& w) {
  const int n = w.size();
  if (w.explicitAccent) return;
  if (w.vowels < 2 && !(w.vowels == 1 && n > 0 && lower(w.at(n)) == 'l')) return;
  enum class State { End, L, M, S, I, V, H } state = State::End;
  const auto letter = [&w, n](int k) { return k >= 1 && k <= n ? lower(w.at(k)) : '\0'; };
  const auto mark = [&w, n](int k) {
    if (k >= 1 && k <= n) w.text[k - 1] = upper(w.text[k - 1]);
  };
  for (int i = n; i >= 1; --i) {
    const char c = letter(i);
    switch (state) {
      case State::End:
        if (isOneOf(c, "lnrxz")) state = State::L;
        else if (c == 'm') state = State::M;
        else if (c == 'i' || c == 'u') state = State::I;
        else if (c == 's') state = State::S;
        else if (c == 'a' || c == 'e' || c == 'o') state = State::V;
        break;
      case State::L:
        if (isVowel(c)) return mark(i);
        break;
      case State::M:
        if (c == 'a' || c == 'e') state = State::V;
        else if (c == 'i' || c == 'u') state = State::I;
        else if (c == 'o') return mark(i);
        break;
      case State::S:
        if (c == 'a' || c == 'e' || c == 'o') state = State::V;
        else if (c == 'i' || c == 'u') state = State::I;
        break;
      case State::I:
        // A "u" after g or q only glides into the next vowel ("aqui", "pinguim").
        if (isConsonant(c) || (c == 'u' && (letter(i - 1) == 'g' || letter(i - 1) == 'q'))) return mark(i + 1);
        return mark(i);
      case State::V:
        if (c == 'a' || c == 'e' || c == 'o') return mark(i);
        if (c == 'i' || c == 'u') state = State::H;
        break;
      case State::H: {
        if (isConsonant(c) || (c == 'u' && (letter(i - 1) == 'g' || letter(i - 1) == 'q'))) return mark(i + 1);
        const char two = letter(i + 2);
        const char three = letter(i + 3);
        const bool pair = (two == 'n' && three == 'h') || (two == 'r' && three == 'r');
        if (isOneOf(two, "lmnrz") && two != '\0' && (pair || (isConsonant(three) && three != 'h')))
          return mark(i + 1);
        return mark(i);
      }
    }
  }
}

bool onlyConsonantsOrPunctuation(const std::string& word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return isConsonant(c) || isPunctuation(c); });
}

void transcribeWord(const Word& w, std::string& result) {
  result += '[';
  const int n = w.size();
  int p = 1;
  while (p <= n) {
    const Rule* rule = findRule(w, p);
    std::string output = rule ? rule->output : std::string(" /_") + upper(w.at(p));
    const char letter = w.at(p);
    if (letter >= 'A' && letter <= 'Z' && isVowel(letter)) {
      const auto vowel = std::find_if(output.begin(), output.end(), isVowel);
      if (vowel != output.end()) *vowel = upper(*vowel);
    }
    result += output;
    p += rule ? static_cast<int>(rule->match.size()) : 1;
    if (p <= n) result += '/';
  }
  result += ']';
}

}  // namespace

bool DiphoneRulesLoad(std::string_view path) {
  DiphoneRulesDiscard();
  if (!canOpen(path)) return false;
  for (const std::string& line : readLines(path)) addRuleLine(line);
  return true;
}

void DiphoneRulesDiscard() {
  for (auto& list : ruleLists) {
    list.clear();
    list.shrink_to_fit();
  }
}

bool DiphoneExceptionsLoad(std::string_view path) {
  exceptions.clear();
  if (!canOpen(path)) return false;
  exceptions = DictionaryRead(path, readLines(path), ExceptionFormat);
  return true;
}

std::string DiphoneTranscribe(std::string_view text) {
  const std::string normal = normalise(text);
  std::string result;
  std::size_t p = 0;
  std::string taken;
  while (takeWord(normal, p, taken)) {
    const std::string replaced = applyExceptions(taken);
    Word w = makeWord(replaced);
    markStress(w);
    if (onlyConsonantsOrPunctuation(w.text)) {
      for (char c : w.text) {
        result += "[ /_";
        result += c;
        result += ']';
      }
    } else {
      transcribeWord(w, result);
    }
  }
  return result;
}
