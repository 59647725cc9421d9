/*
 * Turns a unit's name into espeak phoneme codes and the facts CutUnit needs about its two ends.
 * The prefix and the mark suffix are stripped first, then the letters are split into phones from
 * left to right. Vowels and glides get their codes in a second pass, because these depend on the
 * mark and on the neighbouring phones. The result depends on the name alone.
 */
#include "unit_phonemes.h"

#include <string_view>
#include <vector>

namespace {

enum class Mark { None, Closed, Nasal };

// For a vowel or glide the code holds just the raw letter until the second pass. Consonants keep
// letter at 0, which is how edge tells them from glides.
struct Phone {
  std::string code;  // espeak code
  bool vowel = false;
  char letter = 0;   // the vowel or glide letter, for the mark
};

bool isVowelLetter(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }

std::string vowelCode(char letter, Mark mark) {
  switch (letter) {
    case 'A': return mark == Mark::Closed ? "&" : mark == Mark::Nasal ? "&~" : "a";
    case 'E': return mark == Mark::Closed ? "e" : mark == Mark::Nasal ? "e~" : "E";
    case 'I': return mark == Mark::Nasal ? "i~" : "i";
    case 'O': return mark == Mark::Closed ? "o" : mark == Mark::Nasal ? "o~" : "O";
    default: return mark == Mark::Nasal ? "u~" : "u";
  }
}

// A letter without a code adds nothing to the unit's codes but still counts as a phone.
std::string consonantCode(char c) {
  switch (c) {
    case 'B': return "b";
    case 'C': case 'K': case 'Q': return "k";
    case 'D': return "d";
    case 'F': return "f";
    case 'G': return "g";
    case 'J': return "Z";
    case 'L': return "l";
    case 'M': return "m";
    case 'N': return "n";
    case 'P': return "p";
    case 'R': return "*";
    case 'S': return "s";
    case 'T': return "t";
    case 'V': return "v";
    case 'X': return "S";
    case 'Z': return "z";
    default: return "";
  }
}

}  // namespace

UnitPhones UnitPhonemes(const std::string& name) {
  std::string_view letters(name);
  if (!letters.empty() && letters.front() == '$') letters.remove_prefix(1);
  Mark mark = Mark::None;
  // The suffix has to go before the split, or its letters would be read as phones. "$BECIRC"
  // leaves "BE" with the closed mark and ends as "b'e".
  if (letters.size() >= 4 && letters.substr(letters.size() - 4) == "CIRC") {
    mark = Mark::Closed;
    letters.remove_suffix(4);
  } else if (letters.size() >= 3 && letters.substr(letters.size() - 3) == "TIL") {
    mark = Mark::Nasal;
    letters.remove_suffix(3);
  }
  std::vector<Phone> phones;
  for (std::size_t i = 0; i < letters.size();) {
    const std::string_view rest = letters.substr(i);
    const char c = letters[i];
    // Groups are tried before single letters, otherwise "TCH" would split into T, C and H. Near
    // the end substr just returns a shorter piece.
    if (rest.substr(0, 3) == "TCH") {
      phones.push_back({"tS"});
      i += 3;
    } else if (rest.substr(0, 2) == "DJ") {
      phones.push_back({"dZ"});
      i += 2;
    } else if (rest.substr(0, 2) == "NH") {
      phones.push_back({"n^"});
      i += 2;
    } else if (rest.substr(0, 2) == "RR") {
      phones.push_back({"x"});
      i += 2;
    } else if (rest.substr(0, 2) == "LY") {
      phones.push_back({"l^"});
      i += 2;
    } else if (isVowelLetter(c) || c == 'Y' || c == 'W') {
      phones.push_back({std::string(1, c), isVowelLetter(c), c});
      ++i;
    } else {
      phones.push_back({consonantCode(c)});
      ++i;
    }
  }
  // The mark belongs to the last vowel; a glide after it makes a diphthong.
  int lastVowel = -1;
  for (int i = 0; i < static_cast<int>(phones.size()); ++i)
    if (phones[i].vowel) lastVowel = i;
  // Examples: "YA" gives "j'a", "AY" gives "'aI" and "OYTIL" gives "'o~j".
  for (int i = 0; i < static_cast<int>(phones.size()); ++i) {
    Phone& p = phones[i];
    const bool beforeVowel = i + 1 < static_cast<int>(phones.size()) && phones[i + 1].vowel;
    if (p.vowel) {
      p.code = vowelCode(p.letter, i == lastVowel ? mark : Mark::None);
    } else if (p.letter == 'Y') {
      p.code = beforeVowel ? "j" : (mark == Mark::Nasal && i > lastVowel ? "j" : "I");
    } else if (p.letter == 'W') {
      p.code = beforeVowel ? "w" : (mark == Mark::Nasal && i > lastVowel ? "U~" : "U");
    }
  }
  // A nasal diphthong "ão" is written with the plain vowel before the nasal glide.
  if (mark == Mark::Nasal && lastVowel >= 0 && lastVowel + 1 < static_cast<int>(phones.size()) &&
      phones[lastVowel + 1].letter == 'W' && phones[lastVowel].letter == 'A')
    phones[lastVowel].code = "&";
  UnitPhones unit;
  bool stressed = false;
  // Only the first vowel is stressed. CutUnit looks for this quote and, when a unit ending in a
  // consonant has none, stresses the carrier's closing vowel instead.
  for (const Phone& p : phones) {
    if (p.vowel && !stressed) {
      unit.codes += '\'';
      stressed = true;
    }
    unit.codes += p.code;
  }
  // A name such as "$" or "TIL" leaves no phones; CutUnit answers the empty codes with a short
  // silence.
  if (phones.empty() || unit.codes == "'") return {};
  auto edge = [](const Phone& p) {
    return p.vowel ? UnitEdge::Vowel : p.letter == 'Y' || p.letter == 'W' ? UnitEdge::Glide : UnitEdge::Consonant;
  };
  unit.first = edge(phones.front());
  unit.last = edge(phones.back());
  const std::string& firstCode = phones.front().code;
  // Testing the first character also covers "n^" and "l^".
  unit.noisyStart = unit.first == UnitEdge::Consonant && firstCode[0] != 'm' && firstCode[0] != 'n' &&
                    firstCode[0] != 'l' && firstCode[0] != '*';
  unit.vowelThenGlide = phones.size() == 2 && unit.first == UnitEdge::Vowel && unit.last == UnitEdge::Glide;
  return unit;
}
