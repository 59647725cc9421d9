/*
 * Builds one flat list of phoneme lines from the intonation entries and works out, from spelling
 * alone, which vowel of a word is stressed. TranscribeTokens handles one entry at a time and
 * passes the finished list to JoinWords, which relies on the layout made here: a header line
 * starting with ";", the phonemes, then an empty line after a word. Positions are 1-based byte
 * positions, one byte per letter, and the search for the stress runs from the end of the word. The
 * rules and exceptions must be loaded beforehand.
 */
#include "tradutor/portug/stress.h"

#include "tradutor/portug/exceptions.h"
#include "tradutor/portug/latin1.h"
#include "tradutor/portug/rules.h"

using portug::Latin1;

namespace {

constexpr portug::ByteSet StressMarking = portug::MakeByteSet(Latin1(u8"àáâãéêíóôõú"), false);
// Accented vowels need no place here, because StressPosition returns at them before it asks this
// set; ü has one, being a vowel that does not mark the stress.
constexpr portug::ByteSet Vowels = portug::MakeByteSet(Latin1(u8"aeiouwyü"), false);
// The vowels and glides a phoneme name can begin with: the lower-case a e i o u w y, and the
// inventory's open E, open O and reduced @.
constexpr portug::ByteSet VowelPhonemeStarts = portug::MakeByteSet("aeiouwyEO@", false);
constexpr portug::ByteSet KeptPunctuation = portug::MakeByteSet(" !(),.:;?", false);
constexpr Latin1 Nao = u8"NÃO";
constexpr unsigned char Diaeresis = 168;  // "¨": ends the stressed stretch

std::string_view pausePhoneme(unsigned char c) {
  switch (c) {
    case '!': return "_!";
    case '(': return "_(";
    case ')': return "_)";
    case ',': return "_,";
    case '.': return "_.";
    case ':': return "_:";
    case ';': return "_;";
    case '?': return "_?";
    default: return {};
  }
}

bool isAeo(unsigned char c) { return c == 'a' || c == 'e' || c == 'o'; }
bool isGq(unsigned char c) { return c == 'g' || c == 'q'; }

}  // namespace

bool IsUnstressedWord(std::string_view w) {
  return w.size() <= 2 || w == "POR" || w == "DAS" || w == "DOS" || w == "COM" ||
         w == std::string_view(Nao) || w == "SIM";
}

// The rightmost accented vowel decides at once. Otherwise the states read the word backwards, with
// r holding the best candidate so far: CASA takes the a at 4, passes the s and returns the a at 2.
int StressPosition(std::string_view original) {
  std::string word = portug::LowerText(original);
  const int n = static_cast<int>(word.size());
  bool anyVowel = false;
  for (int i = n; i >= 1; --i) {
    unsigned char c = static_cast<unsigned char>(word[i - 1]);
    if (StressMarking(c)) return i;
    if (Vowels(c)) anyVowel = true;
  }
  if (!anyVowel) return 0;

  enum class State { S0, A, P, PI, AU, PIU, U, I, IU, C, M };
  State state = State::S0;
  int r = 0;
  for (int here = n; here >= 1; --here) {
    unsigned char c = static_cast<unsigned char>(word[here - 1]);
    switch (state) {
      case State::S0:
        if (isAeo(c)) { r = here; state = State::A; }
        else if (c == 'u') { r = here; state = State::U; }
        else if (c == 'i') { r = here; state = State::I; }
        else if (c == 's') { }
        // A final "ns" is the plural of a final "m" (homem, homens) and is stressed like it.
        else if (c == 'm' || (c == 'n' && here == n - 1 && word[n - 1] == 's')) { state = State::M; }
        else { state = State::C; }
        break;
      case State::A:
        if (c == 'u') { state = State::AU; }
        else if (Vowels(c)) { return here; }
        else { state = State::P; }
        break;
      // A consonant now stands before the final vowel. An a, e or o wins immediately, but an i or
      // u waits for its left neighbour: DOIDO returns the o at 2 rather than the i at 3, VIDA
      // keeps its i at 2.
      case State::P:
        if (isAeo(c)) return here;
        if (c == 'i' || c == 'u') { r = here; state = State::PI; }
        break;
      case State::PI:
        if (isAeo(c)) return here;
        if (c == 'u') { state = State::PIU; break; }
        return r;
      case State::AU:
        // A u after g or q counts as part of the consonant: PEQUE keeps 5 as its candidate and
        // goes on to the e at 2, while RUA is stressed on its u at 2.
        if (isGq(c)) { r = here + 2; state = State::P; break; }
        return here + 1;
      case State::PIU:
        return isGq(c) ? here + 2 : here + 1;
      case State::U:
        if (isAeo(c) || c == 'i') return here;
        return r;
      case State::I:
        // The candidate moves onto the stronger vowel of the diphthong: FALEI goes from the i at 5
        // to the e at 4, which the l then returns.
        if (isAeo(c)) { r = here; break; }
        if (c == 'u') { state = State::IU; break; }
        return r;
      case State::IU:
        return isGq(c) ? here + 2 : here + 1;
      case State::C:
        if (Vowels(c)) return here;
        break;
      // JARDIM returns its i at 5, but HOMEM only notes the e at 4 and goes on to the o at 2.
      case State::M:
        if (c == 'i' || c == 'o' || c == 'u') return here;
        if (c == 'a' || c == 'e') { r = here; state = State::A; break; }
        state = State::S0;
        break;
    }
  }
  // Reached when the letters run out first: TRES answers 3, its single vowel.
  return r;
}

void JoinWords(std::vector<std::string>& list) {
  // Walk from index 3 while index < count - 1; a header line whose next line begins with a
  // vowel phoneme turns the previous word's last phoneme r2 into r and s2 into z.
  for (std::size_t i = 3; i + 1 < list.size();) {
    if (list[i].empty() || list[i][0] != ';') {
      ++i;
      continue;
    }
    std::string_view next = list[i + 1];
    if (!next.empty() && (next[0] == '>' || static_cast<unsigned char>(next[0]) == Diaeresis))
      next.remove_prefix(1);
    if (!next.empty() && VowelPhonemeStarts(static_cast<unsigned char>(next[0]))) {
      // The empty line closing the word is at i - 1, so its last phoneme is at i - 2. After a
      // pause, which has no empty line, i - 2 is a header and nothing changes.
      std::string& last = list[i - 2];
      if (last == "r2") last = "r";
      else if (last == "s2") last = "z";
    }
    i += 2;
  }
}

std::vector<std::string> TranscribeTokens(const std::vector<std::string>& intonation) {
  std::vector<std::string> list;
  list.reserve(intonation.size() * 8 + 1);
  for (const std::string& entry : intonation) {
    list.push_back(";" + entry);
    std::string word = portug::UpperText(entry.size() > 4 ? std::string_view(entry).substr(4) : "");
    if (word.empty()) {
      list.emplace_back("__");
      list.emplace_back();
    } else if (KeptPunctuation(static_cast<unsigned char>(word[0]))) {
      // A space has no pause phoneme, so its entry leaves just the header line.
      std::string_view pause = pausePhoneme(static_cast<unsigned char>(word[0]));
      if (!pause.empty()) list.emplace_back(pause);
    } else {
      ExceptionApply(word);
      // The position must count letters of the word as it stands after the exceptions, since
      // TranscribeWord gets that same word.
      int stress = IsUnstressedWord(word) ? 0 : StressPosition(word);
      TranscribeWord(word, stress, list);
    }
  }
  list.emplace_back("__");
  JoinWords(list);
  return list;
}
