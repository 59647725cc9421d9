// Builds the voice pack into the installed data root:
//   kalimu/som/letras/   recorded characters "_<code>", snippets, "rapido/" fast versions, and the
//                        telephone tones "dtmf_<key>";
//   kalimu/som/folimo/   the program's prompts, one recording "<KEY>.wav" per catalogue text;
//   kalimu/som/difones/  "regras.rgr", "portug.exc" and the unit database "DIFONES2.IND/.DIF",
//                        holding every unit that the transcription of the word list and of
//                        the catalogue texts asks for.
// Usage: voicepack <source data folder> <share folder> <word list>
//
// Recordings. Characters and words are spoken alone, with half the voice's pitch movement so
// that they blend with the flat units around them (the name of a sign that ends a phrase with
// that sign's intonation, as it is read in a text); prompts and the snippets that are phrases
// are spoken whole, with the intonation of a sentence (punctuation shapes it and is never named).
// Every recording is brought to the units' level (the loudest 20 ms), so that nothing the voice
// joins stands out as louder. All are 11025 Hz 8-bit mono, the format of every other sound of
// the built-in voice: the wave output reopens the device whenever the format changes, which
// would delay the next key's echo after every prompt.
//
// Units. The synthesizer joins units end to start, each as long as the database says (less the
// cut of an unstressed unit, times the split's factor), so every unit is cut to sound right
// between its neighbours in connected speech:
//   - Each unit is spoken by espeak-ng inside a carrier at a flat pitch (about 95 Hz, in the
//     middle of where the voice's sentences move and its recorded words begin) and an even
//     rate: the neutral vowel "&" before a unit that begins with a consonant or glide, so that
//     the consonant starts from a steady vowel that suits any neighbour; "t&" after a unit that
//     ends in a vowel or glide, "&" after one that ends in a consonant. espeak-ng's phoneme
//     events give the boundaries, refined on the sound's level.
//   - A unit that begins with a consonant starts where the carrier's vowel has faded away (25 dB
//     under its peak), at the latest at the consonant's onset: a voiceless stop keeps its silent
//     closure, a voiced one its murmur, and no trace of the carrier's vowel comes along. One that
//     begins with a vowel starts at the vowel's onset.
//   - A unit that ends in a vowel keeps the steady vowel up to where it turns towards the
//     carrier's "t": the next unit's consonant follows directly.
//   - A vowel+semivowel unit ("$AW", "$EYCIRC", "$AWTIL") starts in the steady middle of its
//     vowel and runs through the glide: the synthesizer says it after the consonant-vowel unit
//     cut to 60 %, which holds the first part of the same vowel, so the vowel is said once.
//   - A lone consonant ("$T" of "três", "$S", "$RR", the nasal murmur "$NN") is the consonant
//     alone, closure and release, up to the onset of the carrier's vowel: no vowel of its own.
//   - The closed ("CIRC") and nasal ("TIL") variants are cut the same way from their own vowels.
//   - Every carrier is brought to one level (its loudest 20 ms), so units keep the balance of
//     vowels and consonants and match each other. Each unit starts and ends where a pitch
//     period begins: the upward zero crossing of the carrier's fundamental alone (filtered
//     without a phase shift), moved to the sound's own zero crossing within 3 samples. That is
//     the same moment of the period in every unit at the carriers' common pitch, so joins make
//     no step and voicing goes on across them as one voice's periods. A vowel-final unit ends
//     on the period start, of its last four, that also puts the synthesizer's 60 % cut nearest
//     to a period start. A unit that begins with a stop, fricative or affricate rises over
//     12 ms (cut from its carrier its noise would start as a burst of high frequencies); a
//     nasal, liquid or tap starts as it is, going on from the vowel before; a final consonant
//     falls in 3 ms. The database keeps the program's format: 11025 Hz unsigned 8-bit, the
//     15-byte index.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "espeak_voice.h"
#include "platform/text.h"
#include "shell/message_texts.h"
#include "spoken_names.h"
#include "unit_cut.h"
#include "tradutor/diphone.h"
#include "tradutor/transcription.h"

namespace fs = std::filesystem;

namespace {

constexpr int NormalRate = 170;
constexpr int FastRate = 340;
constexpr int UnitRate = 180;
constexpr std::size_t UnitSamplesMax = 65535;
// The recorded characters and snippets are joined with the units in running text, and the units
// are at a flat pitch: with half the voice's pitch movement a recorded word starts and ends
// near the units' pitch, so it is heard as part of the sentence rather than a word said alone.
constexpr double PieceRangeShare = 0.5;

void sayToFiles(const fs::path& letters, const std::string& name, const std::string& text) {
  WriteWav8((letters / (name + ".wav")).string(), EspeakSay(text, NormalRate, PieceRangeShare));
  WriteWav8((letters / "rapido" / (name + ".wav")).string(), EspeakSay(text, FastRate, PieceRangeShare));
}

// The name of a sign that ends a phrase is read where the sign stands in a text, before its
// pause: it is said with the sign's own intonation ("vírgula," goes on to what follows,
// "ponto." falls), as part of the sentence rather than a word said alone.
std::string characterSaying(int code, const std::string& name) {
  return code != 0 && std::string_view(",;.:?!").find(static_cast<char>(code)) != std::string_view::npos
             ? name + static_cast<char>(code)
             : name;
}

// Every catalogue text as the recording the program plays in its place, named after the key.
void recordPrompts(const fs::path& prompts) {
  for (std::string_view key : MessageKeys())
    WriteWav8((prompts / (std::string(key) + ".wav")).string(), EspeakSay(Utf8FromCp1252(MessageText(key)), NormalRate));
}

// Two sine tones of the telephone keypad for 160 ms, with 5 ms fades against clicks.
std::vector<std::uint8_t> dualTone(double low, double high) {
  constexpr int Rate = 11025, Length = Rate * 160 / 1000, Fade = Rate * 5 / 1000;
  std::vector<std::uint8_t> samples(Length);
  for (int i = 0; i < Length; ++i) {
    const double t = static_cast<double>(i) / Rate;
    const double envelope = std::min({1.0, static_cast<double>(i) / Fade, static_cast<double>(Length - 1 - i) / Fade});
    const double v = 45 * envelope * (std::sin(2 * M_PI * low * t) + std::sin(2 * M_PI * high * t));
    samples[i] = static_cast<std::uint8_t>(std::lround(128 + v));
  }
  return samples;
}

void writeTones(const fs::path& letters) {
  const double rows[4] = {697, 770, 852, 941};
  const double columns[3] = {1209, 1336, 1477};
  const std::pair<const char*, int> keys[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"5", 4}, {"6", 5},
                                              {"7", 6}, {"8", 7}, {"9", 8}, {"X", 9}, {"0", 10}, {"#", 11}};
  for (const auto& [key, at] : keys)
    WriteWav8((letters / (std::string("dtmf_") + key + ".wav")).string(), dualTone(rows[at / 3], columns[at % 3]));
}

// The data files are kept in UTF-8 with LF in the source tree; the voice reads Windows-1252, CR LF.
void copyAsWindowsText(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << Cp1252FromUtf8(line) << "\r\n";
  }
}

void putLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

// A running voice maps the data file: a new one is put in place whole, never written over, and
// a file that could not be written whole replaces nothing.
bool replaceFile(const fs::path& path, const std::string& bytes) {
  fs::path fresh = path;
  fresh += ".new";
  std::ofstream out(fresh, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) return false;
  std::error_code error;
  fs::rename(fresh, path, error);
  return !error;
}

// Index records in the set's order, which is the length-prefixed name order the voice searches.
// The index is written last: the build takes it as the sign that the database is complete.
bool writeDatabase(const fs::path& folder, const std::set<std::string>& units) {
  std::string index, data;
  for (const std::string& name : units) {
    if (name.empty() || name[0] != '$') continue;
    std::vector<std::uint8_t> samples = CutUnit(name, UnitRate);
    if (samples.size() > UnitSamplesMax) samples.resize(UnitSamplesMax);
    std::string padded = name;
    padded.resize(DiphoneUnitNameMax, ' ');
    index += static_cast<char>(name.size());
    index += padded;
    putLE(index, static_cast<std::uint32_t>(samples.size()), 2);
    putLE(index, static_cast<std::uint32_t>(data.size()), 4);
    data.append(samples.begin(), samples.end());
  }
  return replaceFile(folder / "DIFONES2.DIF", data) && replaceFile(folder / "DIFONES2.IND", index);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: voicepack <source data folder> <share folder> <word list>\n";
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const fs::path source = argv[1];
  const fs::path share = argv[2];
  const fs::path letters = share / "kalimu" / "som" / "letras";
  const fs::path diphones = share / "kalimu" / "som" / "difones";
  const fs::path prompts = share / "kalimu" / "som" / "folimo";
  fs::create_directories(letters / "rapido");
  fs::create_directories(prompts);
  fs::create_directories(diphones);
  if (!EspeakStart()) {
    std::cerr << "voicepack: the espeak-ng library or its pt-br voice is missing\n";
    return 1;
  }

  std::set<std::string> made;
  for (const auto& [code, name] : CharacterNames()) {
    sayToFiles(letters, "_" + std::to_string(code), characterSaying(code, name));
    made.insert("_" + std::to_string(code));
  }
  for (const auto& [key, text] : SnippetTexts()) sayToFiles(letters, key, text);
  writeTones(letters);
  recordPrompts(prompts);
  // Control characters and the codes the accent table drops come out of the transcription as
  // the recording of code 0: a moment of silence.
  WriteWav8((letters / "_0.wav").string(), std::vector<std::uint8_t>(100, 128));
  made.insert("_0");

  copyAsWindowsText(source / "regras.rgr", diphones / "regras.rgr");
  copyAsWindowsText(source / "portug.exc", diphones / "portug.exc");
  if (!DiphoneRulesLoad((diphones / "regras.rgr").string()) || !DiphoneExceptionsLoad((diphones / "portug.exc").string())) {
    std::cerr << "voicepack: cannot read the rules\n";
    return 1;
  }
  std::set<std::string> units;
  DiphoneReport faults;
  std::ifstream words(argv[3], std::ios::binary);
  std::string word;
  int wordCount = 0;
  while (std::getline(words, word)) {
    ++wordCount;
    const DiphoneReport r = DiphoneUnitsWanted(DiphoneTranscribe(Cp1252FromUtf8(word)), false, units);
    faults.noiseBursts += r.noiseBursts;
    faults.droppedUnits += r.droppedUnits;
    for (const std::string& f : r.faults) faults.faults.push_back(f + " (" + word + ")");
  }
  // Every prompt of the program's own flows, as the front-end hands its text to the voice.
  for (std::string_view key : MessageKeys()) {
    const DiphoneReport r = DiphoneUnitsWanted(DiphoneTranscribe(MessageText(key)), false, units);
    faults.noiseBursts += r.noiseBursts;
    faults.droppedUnits += r.droppedUnits;
    for (const std::string& f : r.faults) faults.faults.push_back(f + " (" + std::string(key) + ")");
  }
  for (const std::string& name : units)
    if (name[0] == '_' && !made.count(name)) faults.faults.push_back("no recording " + name);
  if (!writeDatabase(diphones, units)) {
    std::cerr << "voicepack: cannot write the unit database in " << diphones << "\n";
    return 1;
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "voicepack: " << made.size() << " characters, " << SnippetTexts().size() << " snippets, "
            << MessageKeys().size() << " prompts, "
            << units.size() << " units from " << wordCount << " words, " << seconds << " s\n";
  for (std::size_t i = 0; i < faults.faults.size() && i < 20; ++i) std::cout << "  lacking " << faults.faults[i] << "\n";
  return 0;
}
