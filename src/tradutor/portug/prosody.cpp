// Stages 2, 3 and 5 of the Portuguese voice: tokens, intonation, timing and pitch.
#include "tradutor/portug/prosody.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "tradutor/portug/latin1.h"
#include "tradutor/portug/prosody_tables.h"

using portug::Latin1;
using portug::prosody;

namespace {

// Bytes outside this set, digits included, become one-character tokens in TokeniseText, apart from
// runs of dots.
constexpr portug::ByteSet Letters =
    portug::MakeByteSet(Latin1(u8"ABCDEFGHIJKLMNOPQRSTUVWXYZÀÁÂÃÇÉÊÌÍÑÓÔÕÙÚÜ"), true);
constexpr char Diaeresis = static_cast<char>(168);
constexpr int StressLengthening = 145;

// Tokens have a fixed layout, "[cc]text", so class and text are cut by position; searching for "]"
// would go wrong for the token of a "]" in the text.
std::string_view entryClass(std::string_view entry) {
  return entry.size() >= 3 ? entry.substr(1, 2) : std::string_view();
}
std::string_view entryText(std::string_view entry) {
  return entry.size() > 4 ? entry.substr(4) : std::string_view();
}

// round(value) with halves to even, then the integer division by 100; values far
// beyond any real duration or pitch are held at a bound instead of overflowing.
long long roundedHundredths(double value) {
  double rounded = std::nearbyint(std::clamp(value, -1e15, 1e15));
  return static_cast<long long>(rounded) / 100;
}

// A pitch point of digit d, or nothing (table value 0, or not a digit).
bool pitchOf(char digit, double pitchFactor, long long& hertz) {
  if (digit < '0' || digit > '9') return false;
  int percent = prosody.pitchTable[digit - '0'];
  if (percent == 0) return false;
  // With a table value of 110, a factor of 1 and a base of 230 Hz, 25300 hundredths give 253 Hz.
  hertz = roundedHundredths(percent * pitchFactor * prosody.baseFrequency);
  return true;
}

}  // namespace

std::string KeywordClass(std::string_view word) {
  std::string key = portug::UpperText(word);
  // Needs the list sorted by word, which readKeywords ensures; of duplicate words, lower_bound
  // lands on the first in the file.
  auto it = std::lower_bound(prosody.keywords.begin(), prosody.keywords.end(), key,
                             [](const portug::Keyword& k, const std::string& w) { return k.word < w; });
  return it != prosody.keywords.end() && it->word == key ? it->klass : std::string();
}

int PhoneDuration(std::string_view name) {
  // The first entry in the file wins and case must agree. Names were cut to two characters on
  // loading, so a longer name gets the 100.
  for (const portug::Duration& entry : prosody.durations) {
    if (entry.name == name) return entry.milliseconds;
  }
  return 100;
}

std::vector<std::string> TokeniseText(std::string_view text) {
  // A boundary token gives the first word a "--" neighbour for the patterns. "A.B" yields [--],
  // [XX]A, [..]., [--], [XX]B when neither letter is a keyword.
  std::vector<std::string> tokens{"[--]"};
  const std::size_t n = text.size();
  std::size_t p = 0;
  for (;;) {
    while (p < n && text[p] == ' ') ++p;
    if (p >= n) break;
    std::string klass, tokenText;
    unsigned char c = static_cast<unsigned char>(text[p]);
    // Two or more dots become one token with a class of its own, so patterns can tell them from a
    // full stop, whose class is "..".
    if (c == '.' && p + 1 < n && text[p + 1] == '.') {
      klass = ".-";
      tokenText = ".";
      while (p < n && text[p] == '.') ++p;
    } else if (!Letters(c)) {
      klass = std::string(2, static_cast<char>(c));
      tokenText = std::string(1, static_cast<char>(c));
      ++p;
    } else {
      std::size_t start = p;
      while (p < n && Letters(static_cast<unsigned char>(text[p]))) ++p;
      tokenText = std::string(text.substr(start, p - start));
      klass = KeywordClass(tokenText);
      if (klass.empty()) klass = "XX";
      klass.resize(2, ' ');  // a one-letter class keeps the entry's layout
    }
    tokens.push_back("[" + klass + "]" + tokenText);
    if (tokenText[0] == '!' || tokenText[0] == '.' || tokenText[0] == '?') tokens.emplace_back("[--]");
  }
  return tokens;
}

std::vector<std::string> AssignIntonation(const std::vector<std::string>& tokens, bool usePatterns) {
  std::vector<const std::string*> entries;
  entries.reserve(tokens.size());
  for (const std::string& token : tokens) {
    if (!token.empty()) entries.push_back(&token);
  }
  std::vector<std::string> out;
  out.reserve(entries.size());
  char lastDigit = '5';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string_view previous = i > 0 ? entryClass(*entries[i - 1]) : std::string_view();
    std::string_view current = entryClass(*entries[i]);
    std::string_view next = i + 1 < entries.size() ? entryClass(*entries[i + 1]) : std::string_view();
    std::string specification = "555";
    if (usePatterns) {
      // The first match in file order wins, so a general pattern hides the narrower ones after it.
      // An empty part also matches a missing neighbour; a filled one needs both class characters
      // equal.
      for (const portug::Pattern& pattern : prosody.patterns) {
        if ((pattern.previous.empty() || pattern.previous == previous) &&
            (pattern.current.empty() || pattern.current == current) &&
            (pattern.next.empty() || pattern.next == next)) {
          specification = pattern.specification;
          break;
        }
      }
    }
    // "?" continues from the token before: after "357", "?46" becomes "746".
    if (specification[0] == '?') specification[0] = lastDigit;
    lastDigit = specification[2];
    out.push_back(specification + "|" + std::string(entryText(*entries[i])));
  }
  return out;
}

std::vector<std::string> TimeAndPitch(const std::vector<std::string>& phonemes,
                                      double durationFactor, double pitchFactor) {
  std::vector<std::string> score;
  score.reserve(phonemes.size() + phonemes.size() / 4);
  std::string specification = "555";
  // 0: the word has no pitch yet; 1: first point given; 2: the stressed phoneme is due; 3: stress
  // passed, the last phoneme is awaited.
  int pitchState = 0;
  std::size_t wordLength = 0;
  int lengthening = 100;
  std::string previous = "_", current;
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    const std::string& line = phonemes[i];
    std::string out;
    if (line.size() >= 5 && line[0] == ';' && line[4] == '|') {
      specification = line.substr(1, 3);
      out = ";" + line.substr(5);
      // The leading ";" is counted, so the limits of 9 and 13 below are first passed by words of 9
      // and 13 letters.
      wordLength = out.size();
      pitchState = 0;
    } else if (line.empty()) {
      // An empty line ends a word. Clearing current skips the join test here and at the next
      // header, while previous survives so that the join between words is tested.
      lengthening = 100;
      current.clear();
    } else {
      std::string_view phone = line;
      if (phone[0] == '>') {
        // The lengthening lasts for the phonemes that follow too, until a line starting with the
        // diaeresis or an empty line.
        lengthening = StressLengthening;
        phone.remove_prefix(1);
        if (!phone.empty() && phone[0] == Diaeresis) phone.remove_prefix(1);
        pitchState = 2;
      } else if (phone[0] == Diaeresis) {
        phone.remove_prefix(1);
        lengthening = 100;
      }
      long long base;
      std::string name;
      if (!phone.empty() && phone[0] == '_') {
        if (phone == "_") {
          base = 100;
        } else if (phone.size() > 1 && phone[1] == ' ') {
          // "_ 120": the number after the blank; one that cannot be read is the plain 100.
          std::string_view number = TrimBlanks(phone.substr(2));
          base = 100;
          long long value = 0;
          bool digits = !number.empty() && number.size() <= 9;
          for (char c : number) digits = digits && c >= '0' && c <= '9';
          if (digits) {
            for (char c : number) value = value * 10 + (c - '0');
            base = value;
          }
        } else {
          base = PhoneDuration(phone);
        }
        name = "_";
      } else {
        base = PhoneDuration(phone);
        // Only phonemes before the stress are shortened: in "casamento", 9 letters, such a phoneme
        // of 100 ms gets 90.
        if (pitchState <= 1) {
          if (wordLength > 13) base = base * 80 / 100;
          else if (wordLength > 9) base = base * 90 / 100;
        }
        name = std::string(phone);
      }
      // A line of marks alone has no name: it gets no duration, but its lengthening and pitch
      // state pass to the next phoneme.
      if (!name.empty()) {
        current = name;
        long long duration = roundedHundredths(static_cast<double>(base) * lengthening * durationFactor);
        out = name + " " + std::to_string(duration);
        char digit = 0;
        int position = 0;
        if (pitchState == 0) {
          digit = specification[0];
          position = 50;
          pitchState = 1;
        } else if (pitchState == 2) {
          digit = specification[1];
          position = 80;
          // Needs the next line to show that the word ends here. A stressed last phoneme took the
          // branch above, so the third digit then goes unused.
          pitchState = 3;
        } else if (pitchState == 3 && (i + 1 == phonemes.size() || phonemes[i + 1].empty())) {
          digit = specification[2];
          position = 50;
        }
        long long hertz;
        if (digit != 0 && pitchOf(digit, pitchFactor, hertz))
          out += " " + std::to_string(position) + " " + std::to_string(hertz);
      }
    }
    if (!current.empty()) {
      // A pair without a diphone gets a filler of 50 between the two: a pause, or "y" when
      // previous can at least join to that. For "r2" a listed pause is tried first.
      if (!DiphoneListHas(previous + "-" + current)) {
        if (previous == "r2" && DiphoneListHas(previous + "-_")) score.emplace_back("_ 50");
        else if (DiphoneListHas(previous + "-y")) score.emplace_back("y 50");
        else score.emplace_back("_ 50");
      }
      if (!line.empty()) previous = current;
    }
    score.push_back(std::move(out));
  }
  return score;
}
