#pragma once
// The diphone database of the synthesizer: its file format, reading it with every size and
// position checked, finding a diphone, and writing it (for the database builder).
//
// File layout, all numbers little-endian:
//   header (28 bytes): "FKDB", version 1, sample rate (16000), the carriers' pitch in hertz,
//     diphone count N, pitch-mark count M, sample count S (u32 each after the magic)
//   N diphone entries (44 bytes each), sorted by (left, right) byte-wise, no duplicates:
//     left name, right name (8 bytes each, zero-padded, 1 to 7 name characters),
//     first sample, sample count (the stored stretch), begin (the middle of the left phoneme),
//     boundary (the border between the two phonemes), end (the middle of the right phoneme),
//     first pitch mark, pitch-mark count (u32 each); begin <= boundary <= end <= sample count,
//     positions counted from the first sample. The samples before begin and after end are
//     margins that grains near the diphone's edges may reach into.
//   M pitch marks (u32 each): bit 31 set for a voiced mark (a glottal pulse), bits 0-30 the
//     position in samples from the start of its diphone; strictly increasing within a diphone
//   S samples (signed 16-bit)
// The file is exactly as long as these parts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int DatabaseSampleRate = 16000;
inline constexpr std::size_t DatabaseNameSize = 8;  // bytes per stored name, terminator included

struct PitchMark {
  std::uint32_t position;  // from the start of the diphone
  bool voiced;
};

struct DiphoneEntry {
  std::string left, right;
  std::uint32_t firstSample = 0, sampleCount = 0, begin = 0, boundary = 0, end = 0;
  std::uint32_t firstMark = 0, markCount = 0;
};

struct DiphoneDatabase {
  int sampleRate = DatabaseSampleRate;
  int carrierPitch = 0;  // hertz; the pitch used where a score gives none
  std::vector<DiphoneEntry> diphones;
  std::vector<PitchMark> marks;
  std::vector<std::int16_t> samples;
  std::vector<std::string> phonemes;  // every name that appears in a diphone, sorted
};

enum class DatabaseStatus { Ok, CannotOpen, Corrupt };

// Reads and checks the whole file; on any fault the database is left empty.
DatabaseStatus DatabaseRead(const std::string& path, DiphoneDatabase& database);
// Checks an image of a database file (what DatabaseRead does after reading the bytes).
DatabaseStatus DatabaseParse(const std::uint8_t* bytes, std::size_t size, DiphoneDatabase& database);
// Writes the database; the diphones are sorted first and phonemes filled in. False when a name
// is not storable, a part does not fit or the file cannot be written.
bool DatabaseWrite(const std::string& path, DiphoneDatabase& database);
// Sorts the diphones and lists their phonemes (after diphones were added or renamed).
void DatabaseIndex(DiphoneDatabase& database);
// The diphone left-right, or nullptr.
const DiphoneEntry* DatabaseFind(const DiphoneDatabase& database, std::string_view left, std::string_view right);
bool DatabaseHasPhoneme(const DiphoneDatabase& database, std::string_view name);
// A storable phoneme name: 1 to 7 of A-Z a-z @ 2 _ (the pause is "_").
bool PhonemeNameValid(std::string_view name);
