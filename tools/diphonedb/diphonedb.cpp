// Builds the diphone database of the Portuguese voice and its list of diphones.
// Usage: diphonedb <output folder> (the database "br4" and the list "portug.dfn" go there).
//
// For every pair of phonemes of the voice, espeak-ng speaks a carrier word "t & X Y & t" (& the
// reduced a, so that both far sides are neutral) at its own rate and pitch, held flat; its
// phoneme events give the borders of X and Y; the diphone runs from the middle of X to the
// middle of Y (with a margin on both sides for the overlap-add windows) and keeps the pitch
// marks that fall into it. A phoneme that only ends words (a final s, r, o or e) ends a word of
// the carrier, since espeak-ng says such phonemes differently inside a word, and so does a glide
// after a vowel (it closes a diphthong; espeak-ng's glide before a vowel is a consonant). A final
// s, o or e is split near its start, so that nearly all of it comes from the diphone into the
// next word, which gives it its form. A phoneme is whatever espeak-ng says for it in connected
// speech (one or two of its phonemes: the nasal e is its eI closed by a nasal). A pause side is
// made of silence added to the carrier. Vowel and glide pairs that espeak-ng says as one gliding
// phoneme are cut from it; a glide before a consonant is the end of a diphthong; a word's final
// s before a voiced consonant is a z, its final o or e before a vowel a glide.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "espeak_carrier.h"
#include "mbrola/database.h"
#include "pitch_marks.h"

namespace {

// espeak-ng's own rate and pitch (about 90 Hz on its 0-100 scale): the voice's units then carry
// the coarticulation and vowel quality of connected speech at an ordinary pace.
constexpr int WordsPerMinute = 175;
constexpr int EspeakPitch = 50;
constexpr long Margin = 320;        // samples kept beyond each end of a diphone
constexpr long PauseLength = 1600;  // 100 ms of silence for a pause phoneme

struct Phoneme {
  const char* name;    // in the score
  const char* code;    // espeak-ng's mnemonics
  int spoken = 1;      // how many phonemes espeak-ng reports for them
  // Which part of them is this phoneme: all, the second half of the one phoneme reported, or
  // the last phoneme reported (a glide said as the end of a diphthong).
  enum class Part { Whole, SecondHalf, Last } part = Part::Whole;
};

// The phoneme inventory shared with the text stages of the voice, each with what espeak-ng says
// for it in connected speech: the nasal vowels other than an as a vowel closed by a nasal (the
// nasal vowel en glides to i), the final o and e reduced. The nasal semivowels have no espeak-ng
// phoneme of their own; the oral ones stand in for them.
constexpr Phoneme Inventory[] = {
    {"a", "a"},   {"@", "&"},   {"e", "e"},   {"E", "E"},   {"i", "i"},   {"o", "o"},    {"O", "O"},
    {"u", "u"},   {"an", "&~"}, {"en", "eIN", 2}, {"in", "iN", 2}, {"on", "oN", 2}, {"un", "uN", 2},
    {"y", "j"},   {"w", "w"},   {"yn", "j"},  {"wn", "w"},  {"p", "p"},   {"b", "b"},   {"t", "t"},
    {"d", "d"},   {"k", "k"},   {"g", "g"},   {"tS", "tS"}, {"dZ", "dZ"}, {"f", "f"},   {"v", "v"},
    {"s", "s"},   {"z", "z"},   {"S", "S"},   {"Z", "Z"},   {"m", "m"},   {"n", "n"},   {"J", "n^"},
    {"l", "l"},   {"L", "lj", 2}, {"r", "*"},   {"R", "R"},   {"rr", "x"},  {"r2", "r"},  {"s2", "s"},
    {"u2", "U"},  {"i2", "y"},  {"eI", "eI"}, {"aI", "aI"}, {"iU", "iU"}, {"_", ""},
};

bool isPause(const Phoneme& p) { return p.code[0] == '\0'; }

// Phonemes said only at the end of a word.
bool endsWord(const Phoneme& p) {
  static constexpr std::string_view WordFinal[] = {"s2", "r2", "u2", "i2"};
  return std::ranges::find(WordFinal, std::string_view(p.name)) != std::end(WordFinal);
}

bool isVowel(const Phoneme& p) {
  static constexpr std::string_view Vowels[] = {"a",  "@",  "e",  "E",  "i",  "o",  "O",  "u",  "u2",
                                                "i2", "an", "en", "in", "on", "un", "eI", "aI", "iU"};
  return std::ranges::find(Vowels, std::string_view(p.name)) != std::end(Vowels);
}

// A glide after a vowel closes a diphthong (ou, ei): a consonant or the next word follows it.
bool closesDiphthong(const Phoneme& left, const Phoneme& right) {
  const std::string_view glide = right.name;
  return isVowel(left) && (glide == "w" || glide == "y");
}

// Where a diphone is cut inside a phoneme, as a share of the phoneme from its start. The final
// s, o and e take their form from the next word: nearly all of them comes from the diphone into
// it.
double splitPoint(const Phoneme& p) {
  static constexpr std::string_view FormedByNext[] = {"s2", "u2", "i2"};
  return std::ranges::find(FormedByNext, std::string_view(p.name)) != std::end(FormedByNext) ? 0.2 : 0.5;
}

struct Cut {
  std::vector<std::int16_t> samples;
  long leftStart = 0, leftEnd = 0, rightEnd = 0;  // the two phonemes: [leftStart, leftEnd), [leftEnd, rightEnd)
};

// A word's final s is voiced before a voiced consonant: the diphone from it into such a
// consonant is cut from a z. A tap before a consonant ends in a short vowel (po(r)ta). A glide
// before a consonant or a pause ends a diphthong: the diphone from it is cut from the end of one
// (espeak-ng's glide before a vowel is a consonant). A word's final o or e glides into a vowel
// that begins the next word (muit(o) e).
Phoneme assimilated(const Phoneme& left, const Phoneme& right) {
  static constexpr std::string_view Voiced[] = {"b", "d", "g", "dZ", "v", "z", "Z", "m", "n",
                                                "J", "l", "L", "r", "R", "rr", "r2"};
  static constexpr Phoneme DiphthongEnds[] = {
      {"w", "aU", 1, Phoneme::Part::SecondHalf},  {"y", "aI", 1, Phoneme::Part::SecondHalf},
      {"wn", "&U~", 1, Phoneme::Part::SecondHalf}, {"yn", "&~y", 2, Phoneme::Part::Last}};
  const std::string_view name = left.name, next = right.name;
  if (name == "s2" && std::ranges::find(Voiced, next) != std::end(Voiced)) return {left.name, "z"};
  const bool beforeVowel = isVowel(right);
  const bool beforeConsonant = !beforeVowel && next != "_";
  if (name == "r" && beforeConsonant) return {left.name, "*@-", 2};
  if (name == "u2" && beforeVowel) return {left.name, "w"};
  if (name == "i2" && beforeVowel) return {left.name, "j"};
  if (!beforeVowel)
    for (const Phoneme& end : DiphthongEnds)
      if (name == end.name) return end;
  return left;
}

// Vowel and glide pairs that espeak-ng says as one gliding phoneme: their diphone is cut from
// it, the border between the two in its middle.
struct Glide {
  const char* vowel;
  const char* glide;
  const char* code;
};
constexpr Glide Glides[] = {
    {"an", "wn", "&U~"}, {"a", "w", "aU"}, {"e", "w", "eU"}, {"E", "w", "EU"},
    {"o", "y", "oI"},    {"O", "y", "OI"}, {"u", "y", "uI"},
};

const Glide* glideOf(const Phoneme& left, const Phoneme& right) {
  for (const Glide& g : Glides)
    if (std::string_view(g.vowel) == left.name && std::string_view(g.glide) == right.name) return &g;
  return nullptr;
}

constexpr const char* BordersOutOfOrder = "the phoneme borders are out of order";

enum class Carrying { InOneWord, AcrossWords };

// The carrier of the pair as espeak-ng speaks it, with the borders of its two phonemes, or an
// error text.
std::string spokenCarrier(const Phoneme& left, const Phoneme& right, Carrying carrying, Cut& cut) {
  if (isPause(left) && isPause(right)) {
    cut.samples.assign(2 * PauseLength, 0);
    cut.leftStart = 0;
    cut.leftEnd = PauseLength;
    cut.rightEnd = 2 * PauseLength;
    return {};
  }
  if (const Glide* glide = glideOf(left, right)) {
    Carrier carrier = CarrierSpeak(std::string("ta|") + glide->code + "|at");
    if (carrier.phonemes.size() != 6 || carrier.phonemes[2].code != glide->code) return "espeak-ng did not glide";
    cut.leftStart = carrier.phonemes[2].start;
    cut.rightEnd = carrier.phonemes[3].start;
    cut.leftEnd = (cut.leftStart + cut.rightEnd) / 2;
    cut.samples = std::move(carrier.samples);
    return {};
  }
  std::string codes;
  if (!isPause(left)) codes += std::string("t&|") + left.code + (carrying == Carrying::InOneWord ? "|" : " ");
  if (!isPause(right)) codes += std::string(right.code) + (endsWord(right) || closesDiphthong(left, right) ? " t&" : "|&t");
  Carrier carrier = CarrierSpeak(codes);
  // "t &", the left phoneme, the right one, "& t" and the end; a pause side is left out.
  const std::size_t leftFirst = isPause(left) ? 0 : 2;
  const std::size_t rightFirst = leftFirst + (isPause(left) ? 0 : static_cast<std::size_t>(left.spoken));
  const std::size_t rightLast = rightFirst + (isPause(right) ? 0 : static_cast<std::size_t>(right.spoken));
  const std::size_t expected = rightLast + (isPause(right) ? 1 : 3);
  if (carrier.phonemes.size() != expected || carrier.phonemes.back().code != "_") {
    std::string text;
    for (const CarrierPhoneme& p : carrier.phonemes) text += p.code + " ";
    return "espeak-ng gave the phonemes " + text;
  }
  const long lead = isPause(left) ? PauseLength : 0;
  if (isPause(left)) carrier.samples.insert(carrier.samples.begin(), PauseLength, 0);
  if (isPause(right)) carrier.samples.insert(carrier.samples.end(), PauseLength + Margin, 0);
  cut.samples = std::move(carrier.samples);
  cut.leftStart = isPause(left)                           ? 0
                  : left.part == Phoneme::Part::Last       ? carrier.phonemes[rightFirst - 1].start
                  : left.part == Phoneme::Part::SecondHalf ? (carrier.phonemes[leftFirst].start + carrier.phonemes[rightFirst].start) / 2
                                                           : carrier.phonemes[leftFirst].start;
  cut.leftEnd = lead + carrier.phonemes[rightFirst].start;
  cut.rightEnd = isPause(right) ? cut.leftEnd + PauseLength : lead + carrier.phonemes[rightLast].start;
  if (!(cut.leftStart < cut.leftEnd && cut.leftEnd < cut.rightEnd && cut.rightEnd <= static_cast<long>(cut.samples.size())))
    return BordersOutOfOrder;
  return {};
}

// The carrier of the pair. espeak-ng folds an l into the vowel before it when a consonant
// follows in the same word: such pairs are carried across a word border. It folds it before a
// pause too: those are cut where the l stands before a vowel, and the silence follows them.
std::string carrierFor(const Phoneme& left, const Phoneme& right, Cut& cut) {
  if (!endsWord(left) && !isPause(right)) {
    std::string inOneWord = spokenCarrier(left, right, Carrying::InOneWord, cut);
    if (inOneWord != BordersOutOfOrder) return inOneWord;
  }
  const std::string error = spokenCarrier(left, right, Carrying::AcrossWords, cut);
  if (error != BordersOutOfOrder || isPause(left) || !isPause(right)) return error;
  static constexpr Phoneme Vowel{"a", "a"};
  if (const std::string beforeVowel = spokenCarrier(left, Vowel, Carrying::AcrossWords, cut); !beforeVowel.empty())
    return beforeVowel;
  cut.samples.resize(static_cast<std::size_t>(cut.leftEnd));
  cut.samples.insert(cut.samples.end(), PauseLength + Margin, 0);
  cut.rightEnd = cut.leftEnd + PauseLength;
  return {};
}

// Adds the diphone cut from the split point of the left phoneme to that of the right one.
void addDiphone(DiphoneDatabase& database, const Phoneme& left, const Phoneme& right, const Cut& cut,
                double carrierPitch) {
  const long begin = cut.leftStart + std::lround(static_cast<double>(cut.leftEnd - cut.leftStart) * splitPoint(left));
  const long end = cut.leftEnd + std::lround(static_cast<double>(cut.rightEnd - cut.leftEnd) * splitPoint(right));
  const long first = std::max(0L, begin - Margin);
  const long last = std::min(static_cast<long>(cut.samples.size()), end + Margin);
  const std::vector<std::int16_t> stretch(cut.samples.begin() + first, cut.samples.begin() + last);
  DiphoneEntry entry{left.name, right.name};
  entry.firstSample = static_cast<std::uint32_t>(database.samples.size());
  entry.sampleCount = static_cast<std::uint32_t>(stretch.size());
  entry.begin = static_cast<std::uint32_t>(begin - first);
  entry.boundary = static_cast<std::uint32_t>(cut.leftEnd - first);
  entry.end = static_cast<std::uint32_t>(end - first);
  entry.firstMark = static_cast<std::uint32_t>(database.marks.size());
  for (const PitchMark& mark : PlacePitchMarks(stretch, carrierPitch).marks) database.marks.push_back(mark);
  entry.markCount = static_cast<std::uint32_t>(database.marks.size()) - entry.firstMark;
  database.samples.insert(database.samples.end(), stretch.begin(), stretch.end());
  database.diphones.push_back(entry);
}

// The carriers' pitch, measured on a long vowel.
double measureCarrierPitch() {
  const Carrier carrier = CarrierSpeak("ta:at");
  std::vector<double> pitches = PlacePitchMarks(carrier.samples, 0).voicedPitch;
  if (pitches.empty()) return 0;
  std::nth_element(pitches.begin(), pitches.begin() + static_cast<long>(pitches.size() / 2), pitches.end());
  return pitches[pitches.size() / 2];
}

bool writeList(const std::filesystem::path& path, const DiphoneDatabase& database) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "; Diphones of the Portuguese voice's database, one pair a line\r\n";
  for (const DiphoneEntry& entry : database.diphones) out << entry.left << ' ' << entry.right << "\r\n";
  out.close();
  return static_cast<bool>(out);
}

// Writes through a temporary file, so that a failed run leaves no half file behind.
template <typename Write>
bool replaceFile(const std::filesystem::path& path, Write write) {
  const std::filesystem::path temporary = path.string() + ".part";
  if (!write(temporary)) return false;
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: diphonedb <output folder>\n";
    return 2;
  }
  if (!CarrierStart(WordsPerMinute, EspeakPitch)) {
    std::cerr << "diphonedb: the espeak-ng library or its Brazilian Portuguese voice is missing\n";
    return 1;
  }
  DiphoneDatabase database;
  const double pitch = measureCarrierPitch();
  if (pitch <= 0) {
    std::cerr << "diphonedb: no pitch found in the carrier\n";
    return 1;
  }
  database.carrierPitch = static_cast<int>(std::lround(pitch));
  int failures = 0;
  for (const Phoneme& left : Inventory) {
    for (const Phoneme& right : Inventory) {
      Cut cut;
      if (const std::string error = carrierFor(assimilated(left, right), right, cut); !error.empty()) {
        std::cerr << "diphonedb: " << left.name << "-" << right.name << ": " << error << "\n";
        ++failures;
        continue;
      }
      addDiphone(database, left, right, cut, pitch);
    }
  }
  if (failures > 0) return 1;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // The list first: the database is the build's sign that both are complete.
  if (!replaceFile(folder / "portug.dfn", [&](const std::filesystem::path& p) { return writeList(p, database); }) ||
      !replaceFile(folder / "br4", [&](const std::filesystem::path& p) { return DatabaseWrite(p.string(), database); })) {
    std::cerr << "diphonedb: cannot write into " << folder << "\n";
    return 1;
  }
  std::cout << "diphonedb: " << database.diphones.size() << " diphones, " << database.samples.size() / 16000.0
            << " s of sound, carrier pitch " << database.carrierPitch << " Hz\n";
  return 0;
}
