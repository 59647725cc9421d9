// The diphone voice: a phoneme string is cut into tokens and groups, each group is spoken as
// database units found by name (shorter units stand in for missing ones), recorded-letter
// files, pauses and, for a missing one- or two-letter unit, a noise burst. The samples collect
// in one 64000-byte WAV image that is played whenever it fills and at the end.

#include "tradutor/diphone.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "platform/mapped_file.h"
#include "platform/paths.h"
#include "platform/wav.h"
#include "tradutor/transcription.h"

namespace {

// Counts the header too. append flushes as soon as a piece would reach this size, so an image
// handed to the sink is at most 63999 bytes: 44 of header and 63955 samples.
constexpr std::size_t BufferSize = 64000;
constexpr std::size_t HeaderSize = 44;
constexpr std::size_t SplitWordMax = 40;
constexpr std::size_t GroupMax = 12;
constexpr std::size_t TokenBreakLength = 8;
constexpr std::size_t FileChunk = 8192;
constexpr int NoiseLength = 300;
constexpr std::uint8_t Silence = 128;
constexpr std::uint32_t SampleRate = 11025;
constexpr const char* DefaultDatabase = "DIFONES2";

struct IndexRecord {
  std::string name;  // upper case, at most 8 characters
  std::uint16_t samples = 0;
  std::uint32_t offset = 0;
};

// Everything that belongs to one opened voice. The timing and the database name stand outside it,
// so DiphoneClose, which replaces the whole struct, leaves them as they were.
struct Voice {
  bool open = false;
  std::string lettersFolder;  // program notation, ending in a separator
  std::vector<IndexRecord> index;
  MappedFile data;  // the whole data file
  std::vector<std::uint8_t> buffer;
};

Voice voice;
std::string databaseName = DefaultDatabase;
int cutSamples = 400;
int minimumKept = 0;
int groupPause = 100;

// strchr also finds the terminating zero of its list, hence the extra test for a zero character
// here and in the similar helpers. The glides w and y count as vowels; capitals are the stressed
// ones.
bool isVowel(char c) { return std::strchr("AEIOUaeiouwy", c) != nullptr && c != '\0'; }
bool isConsonant(char c) { return std::strchr("bcdfgjklmnpqrstvxz", c) != nullptr && c != '\0'; }
bool isSemivowel(char c) { return c == 'w' || c == 'y'; }
bool isVowelMark(char c) { return c == '^' || c == '~'; }
bool isStressedVowel(char c) { return std::strchr("AEIOU", c) != nullptr && c != '\0'; }
bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}
std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

// The whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

// A record is a length byte, eight name bytes, a 16-bit sample count and a 32-bit offset into the
// data file, both low byte first. A length above 8 is cut to 8, and an incomplete record at the
// end is ignored.
bool readIndex(const std::string& path, std::vector<IndexRecord>& index) {
  std::vector<std::uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return false;
  index.clear();
  index.reserve(bytes.size() / DiphoneIndexRecordSize);
  for (std::size_t at = 0; at + DiphoneIndexRecordSize <= bytes.size(); at += DiphoneIndexRecordSize) {
    const std::uint8_t* r = bytes.data() + at;
    IndexRecord record;
    record.name.assign(reinterpret_cast<const char*>(r + 1), std::min<std::size_t>(r[0], DiphoneUnitNameMax));
    record.samples = static_cast<std::uint16_t>(r[9] | (r[10] << 8));
    // The top byte is widened to unsigned before its shift; shifted as an int, a value of 128 or
    // more would reach the sign bit.
    record.offset = static_cast<std::uint32_t>(r[11] | (r[12] << 8) | (r[13] << 16)) | (std::uint32_t(r[14]) << 24);
    index.push_back(std::move(record));
  }
  return true;
}

// Binary search in the length-prefixed name order of the index file.
const IndexRecord* findRecord(std::string_view upperName) {
  if (upperName.size() > DiphoneUnitNameMax) return nullptr;
  // Names are compared byte by byte and nothing here sorts the index, so the file must already be
  // in that order; a record out of place could be missed and would then be treated as absent.
  const auto it = std::lower_bound(voice.index.begin(), voice.index.end(), upperName,
                                   [](const IndexRecord& r, std::string_view n) { return r.name < n; });
  return it != voice.index.end() && it->name == upperName ? &*it : nullptr;
}

// Pause lengths in samples: at 11025 Hz a comma's 4000 last about 0.36 s. Zero means the character
// has no pause and, after an underscore, is spoken from its recording.
int punctuationPause(char c) {
  switch (c) {
    case ',': return 4000;
    case ';': return 6000;
    case '.': case ':': return 8000;
    default: return 0;
  }
}

// One pass over a phoneme string. Rendering appends samples to the voice buffer and hands full
// images to the sink; planning (no sink) only notes the names asked for, with every unit of at
// most 8 characters taken as present.
class Synthesis {
 public:
  Synthesis(bool keepPunctuation, const DiphoneSink* sink, std::set<std::string>* wanted)
      : keep_(keepPunctuation), sink_(sink), wanted_(wanted) {}

  // Each token goes through splitWord, speakGroup and speakUnit, which end in append. The bracket
  // pause is made only while input is left, so the sound does not end in one; the last flush hands
  // over the partly filled image.
  DiphoneReport run(std::string_view s) {
    write_ = HeaderSize;
    read_ = 0;
    mode_ = 1;
    while (read_ < s.size() && !stopped_) {
      bool endedAtBracket = false;
      const std::string token = takeToken(s, endedAtBracket);
      splitWord(token, 1.0);
      if (read_ < s.size() && endedAtBracket) silence(groupPause);
    }
    flush();
    return report_;
  }

 private:
  // Takes characters up to a blank or a closing bracket and consumes at least one, so run always
  // advances. A slash ends the token only after more than 8 characters and is otherwise dropped:
  // "ab/cd" gives "abcd".
  std::string takeToken(std::string_view s, bool& endedAtBracket) {
    if (s[read_] == '[') {
      mode_ = 1;
      ++read_;
    }
    std::string token;
    while (read_ < s.size()) {
      const char c = s[read_++];
      if (c == ' ') break;
      if (c == ']') {
        endedAtBracket = true;
        break;
      }
      if (c == '/') {
        if (token.size() > TokenBreakLength) break;
      } else if (c == '_') {
        token += '_';
        // The character after an underscore is taken unseen, so an escaped blank, bracket or slash
        // becomes part of the token instead of ending it.
        if (read_ < s.size()) token += s[read_++];
      } else if (c == '|') {
        token = "_TRACO";
      } else {
        token += c;
      }
    }
    // Only a token that is nothing but the escaped mark becomes a pause: "_," gives 4000 samples
    // of silence and an empty token, which splitWord ignores. With keep_ set it goes on and is
    // played as the file "_44".
    if (!keep_ && token.size() == 2 && token[0] == '_' && punctuationPause(token[1]) > 0) {
      silence(punctuationPause(token[1]));
      token.clear();
    }
    return token;
  }

  // Cuts a token into groups by its first and last letters, recursing on ever shorter pieces. The
  // order of the tests matters, since each relies on the earlier ones having failed. The factor
  // scales the length of the units: a vowel before a glide or a final s is shortened so that the
  // pair does not drag.
  void splitWord(std::string_view w, double factor) {
    if (w.size() > SplitWordMax) w = w.substr(0, SplitWordMax);
    const std::size_t n = w.size();
    if (n == 0) return;
    if (n == 1) return speakGroup(w, factor);
    if (n > 2) {
      const std::string_view head = w.substr(0, 2);
      const bool singleSound = head == "dj" || head == "nh" || head == "rr" || head == "ks" || w.substr(0, 3) == "tch";
      // A cluster loses its first consonant: "pra" is spoken as "p" and "ra". The listed letter
      // pairs and "tch" stand for one sound and stay whole, so "tcha" goes on as one group.
      if (isConsonant(w[0]) && isConsonant(w[1]) && !singleSound) {
        speakGroup(w.substr(0, 1), 1.0);
        return splitWord(w.substr(1), factor);
      }
      if (endsWith(w, "rr")) {
        splitWord(w.substr(0, n - 2), factor);
        return speakGroup("rr", factor);
      }
      // A closing consonant is spoken apart: "mar" becomes "ma" and "r".
      if (isConsonant(w[n - 1])) {
        splitWord(w.substr(0, n - 1), factor);
        return splitWord(w.substr(n - 1), factor);
      }
    }
    const char last = w[n - 1];
    const char before = w[n - 2];
    if (isSemivowel(last)) {
      // The vowel is heard twice, short in its syllable and again gliding: "pay" gives "pa" at
      // 0.6, then "ay" at the full factor.
      if (isVowel(before) && n > 2) {
        splitWord(w.substr(0, n - 1), 0.6);
        return speakGroup(w.substr(n - 2), factor);
      }
      if (isVowelMark(before) && n > 3) {
        // The mark moves behind the glide, because speakGroup closes a unit name at a mark. "ma~w"
        // gives "ma^" at 0.6 and then "aw~", which asks for "$awTIL"; the tilde is left to the
        // second part alone.
        const std::string rest = before == '~' ? std::string(w.substr(0, n - 2)) + "^" : std::string(w.substr(0, n - 1));
        splitWord(rest, 0.6);
        return speakGroup(std::string{w[n - 3], last, before}, factor);
      }
      // A two-letter "^y" has no vowel before its mark; it goes on as an ordinary group.
      if (isVowelMark(before) && n == 3) return speakGroup(std::string{w[0], w[2], w[1]}, factor);
    }
    // Longer words ending in s were already split as ending in a consonant, so this serves
    // two-letter ones such as "as". "_s" is excluded because it is the escaped letter, not a sound
    // followed by s.
    if (w != "_s" && last == 's') {
      splitWord(w.substr(0, n - 1), 0.7);
      return speakGroup("s", factor);
    }
    speakGroup(w, factor);
  }

  // Turns a group into unit names. An escaped character becomes its decimal code, "_b" giving
  // "_98"; other letters collect behind "$" until a mark closes the name, so "ma^" asks for
  // "$maCIRC".
  void speakGroup(std::string_view g, double factor) {
    if (g.size() > GroupMax) g = g.substr(0, GroupMax);
    if (g.empty()) return;
    if (g[0] == '_') {
      // The dash token is heard as the hyphen's recording.
      if (g == "_TRACO") return speakUnit("_45", factor);
      if (g.size() < 2) return;
      return speakUnit("_" + std::to_string(static_cast<unsigned char>(g[1])), factor);
    }
    std::string name = "$";
    bool stressed = false;
    for (char c : g) {
      if (c == '^' || c == '~') {
        speakUnit(name + (c == '^' ? "CIRC" : "TIL"), factor);
        name = "$";
        continue;
      }
      // Lookup ignores case, so a stressed and an unstressed vowel use the same unit; stress shows
      // only in its length. Mode 2 keeps the units of this group untrimmed, and the group's end
      // sets 0, which trims again.
      if (isStressedVowel(c)) {
        mode_ = 2;
        stressed = true;
      }
      name += c;
    }
    if (name.size() > 1) speakUnit(name, factor);
    if (stressed) mode_ = 0;
  }

  // Tries the whole name, then shorter pieces, each of which may fall back in turn, so one missing
  // unit can raise the fallback count several times. Every replacement is shorter or exchanges TIL
  // for CIRC, which ends the recursion.
  void speakUnit(const std::string& u, double factor) {
    if (stopped_) return;
    if (u[0] == '_') return letterFile(u);
    const std::string upper = upperAscii(u);
    if (unitPresent(upper, factor)) return;
    ++report_.fallbacks;
    if (u.size() <= 2) {
      ++report_.noiseBursts;
      report_.faults.push_back(upper);
      return noise();
    }
    const char c = u.back();
    if (isVowel(c)) {
      // "$tra" becomes "$tr" at 0.9 of the factor, then "$a". The letter keeps its case here,
      // because only the lookup name is raised to capitals.
      speakUnit(u.substr(0, u.size() - 1), factor * 0.9);
      return speakUnit(std::string("$") + c, factor);
    }
    // "$maCIRC" splits into "$m" and "$aCIRC". The latter has exactly 6 characters and must not
    // enter here, or it would ask for itself without end.
    if (endsWith(upper, "CIRC") && u.size() > 6) {
      speakUnit(u.substr(0, u.size() - 5), factor * 0.9);
      return speakUnit("$" + u.substr(u.size() - 5), factor);
    }
    if (endsWith(upper, "TIL")) {
      const std::string rest = u.substr(0, u.size() - 3);
      const char vowel = rest.back();
      // A missing nasal vowel is imitated by the plain vowel (i and u) or the CIRC one, followed
      // by a trimmed "$nn". The mode is changed for these two and put back, since the rest of the
      // group still depends on it.
      const int mode = mode_;
      if (vowel == 'I' || vowel == 'i' || vowel == 'U' || vowel == 'u') {
        speakUnit(rest, factor * 0.9);
      } else {
        mode_ = 2;
        speakUnit(rest + "CIRC", factor * 0.9);
      }
      mode_ = 1;
      speakUnit("$nn", 0.9);
      mode_ = mode;
      return;
    }
    ++report_.droppedUnits;
    report_.faults.push_back(upper);
  }

  // Appends the unit when the database has it (planning: when its name can be in the index).
  bool unitPresent(const std::string& upper, double factor) {
    // A name too long for the index is refused here just as a failed lookup would be, so planning
    // follows the same fallbacks: "$tchaCIRC" has 9 characters and is noted as "$TCH" and
    // "$ACIRC".
    if (!sink_) {
      if (upper.size() > DiphoneUnitNameMax) return false;
      note(upper);
      ++report_.units;
      return true;
    }
    const IndexRecord* record = findRecord(upper);
    if (!record) return false;
    ++report_.units;
    long length = record->samples;
    // With a cut of 400 and a minimum of 500, 1000 samples become 600, 800 become 500, and 450
    // stay 450: the minimum never lengthens a unit. Names of one letter after "$" are not trimmed.
    // The factor applies last, so it may go below the minimum.
    if ((mode_ == 0 || mode_ == 1) && upper.size() > 2) {
      const long kept = length - cutSamples;
      length = kept < minimumKept ? std::min<long>(minimumKept, length) : kept;
    }
    const auto count = static_cast<std::size_t>(std::lround(static_cast<double>(length) * factor));
    appendFromData(record->offset, count);
    return true;
  }

  // The recording's bytes are copied unconverted under this voice's own header, so the files must
  // hold 11025 Hz 8-bit mono samples too. A file that ends early just contributes what could be
  // read.
  void letterFile(const std::string& name) {
    if (!sink_) {
      note(name);
      ++report_.letterFiles;
      return;
    }
    std::FILE* in = std::fopen(NativeReadPath(voice.lettersFolder + name + ".wav").c_str(), "rb");
    std::uint32_t remaining = 0;
    if (in == nullptr || !WavSkipToData(in, remaining)) {
      if (in != nullptr) std::fclose(in);
      ++report_.missingLetterFiles;
      report_.faults.push_back(name);
      return;
    }
    ++report_.letterFiles;
    std::uint8_t piece[FileChunk];
    while (remaining > 0 && !stopped_) {
      const std::size_t got = std::fread(piece, 1, std::min<std::uint32_t>(remaining, FileChunk), in);
      if (got == 0) break;
      append(piece, got);
      remaining -= static_cast<std::uint32_t>(got);
    }
    std::fclose(in);
  }

  // Reads past the unit's own sound when asked, but never past the data file's end.
  void appendFromData(std::uint32_t offset, std::size_t count) {
    if (offset >= voice.data.size()) return;
    append(voice.data.data() + offset, std::min<std::size_t>(count, voice.data.size() - offset));
  }

  void note(const std::string& name) { wanted_->insert(name); }

  // Works in whole blocks of 100 samples, so a pause of 250 gives 200 and one below 100 gives
  // none.
  void silence(int samples) {
    if (!sink_) return;
    static const std::vector<std::uint8_t> block(100, Silence);
    for (int i = 0; i < samples / 100; ++i) append(block.data(), block.size());
  }

  void noise() {
    if (!sink_) return;
    std::uniform_int_distribution<int> value(88, 167);
    std::uint8_t burst[NoiseLength];
    for (std::uint8_t& sample : burst) sample = static_cast<std::uint8_t>(value(random_));
    append(burst, NoiseLength);
  }

  void append(const std::uint8_t* samples, std::size_t count) {
    if (!sink_) return;
    while (count > 0 && !stopped_) {
      // Flushing first keeps a piece whole within one image whenever it can fit; only a larger one
      // is divided. After the flush there is room again, so the loop always advances.
      if (write_ + count >= BufferSize) flush();
      if (stopped_) return;
      const std::size_t piece = std::min(count, BufferSize - 1 - write_);
      std::memcpy(voice.buffer.data() + write_, samples, piece);
      write_ += piece;
      samples += piece;
      count -= piece;
    }
  }

  // The header is written last because only now is the sample count known. Once the sink answers
  // false, stopped_ blocks further calls and ends the loops above.
  void flush() {
    if (!sink_ || write_ <= HeaderSize || stopped_) return;
    MakeWavHeader(voice.buffer.data(), static_cast<std::uint32_t>(write_ - HeaderSize), SampleRate, 1, 8);
    if (!(*sink_)(voice.buffer.data(), write_)) stopped_ = true;
    write_ = HeaderSize;
  }

  bool keep_;
  const DiphoneSink* sink_;
  std::set<std::string>* wanted_;
  std::size_t write_ = HeaderSize;
  std::size_t read_ = 0;
  int mode_ = 1;
  bool stopped_ = false;
  // The fixed seed makes the noise bursts repeat from run to run, as every run has its own
  // Synthesis.
  std::minstd_rand random_{12345};
  DiphoneReport report_;
};

}  // namespace

// Closes the present voice first, so after a failure no voice is open, not even the earlier one.
// The open flag is set last, when all parts are loaded.
int DiphoneOpen(std::string_view lettersFolder, std::string_view diphoneFolder) {
  DiphoneClose();
  const std::string letters = WithTrailingSeparator(lettersFolder);
  const std::string diphones = WithTrailingSeparator(diphoneFolder);
  if (!DirectoryExists(letters) || !DirectoryExists(diphones)) return 1;
  if (!readIndex(NativeReadPath(diphones + databaseName + ".IND"), voice.index)) return 1;
  if (!voice.data.Open(NativeReadPath(diphones + databaseName + ".DIF"))) {
    DiphoneClose();
    return 1;
  }
  if (!DiphoneRulesLoad(NativeReadPath(diphones + "regras.rgr")) ||
      !DiphoneExceptionsLoad(NativeReadPath(diphones + "portug.exc"))) {
    DiphoneClose();
    return 2;
  }
  voice.lettersFolder = letters;
  voice.buffer.assign(BufferSize, Silence);
  voice.open = true;
  return 0;
}

void DiphoneSetTiming(int cut, int minimum, int pause) {
  cutSamples = cut;
  minimumKept = minimum;
  groupPause = pause;
}

void DiphoneClose() {
  DiphoneRulesDiscard();
  voice = Voice{};
}

void DiphoneSetDatabaseName(std::string_view name) {
  databaseName = name.empty() ? DefaultDatabase : std::string(name.substr(0, DiphoneUnitNameMax));
}

std::string DiphoneDatabaseName() { return databaseName; }

bool DiphoneIsOpen() { return voice.open; }

std::string DiphoneOpenLettersFolder() { return voice.lettersFolder; }

DiphoneReport DiphoneSynthesize(std::string_view phonemes, bool keepPunctuation, const DiphoneSink& sink) {
  assert(voice.open && "DiphoneSynthesize before DiphoneOpen");
  if (!voice.open) return {};
  return Synthesis(keepPunctuation, &sink, nullptr).run(phonemes);
}

// Without a sink the pass never touches the voice data.
DiphoneReport DiphoneUnitsWanted(std::string_view phonemes, bool keepPunctuation, std::set<std::string>& units) {
  return Synthesis(keepPunctuation, nullptr, &units).run(phonemes);
}
