/*
 * Turns a diphone database image into vectors and back, and searches the result by name.
 * DatabaseRead loads the bytes for DatabaseParse, which fills a local copy, checks it with
 * entriesConsistent and moves it to the caller only when it passes. DatabaseWrite runs the same
 * check before it encodes. DatabaseFind and DatabaseHasPhoneme are binary searches, so
 * DatabaseIndex must run after diphones or their names change and before either lookup.
 */
#include "mbrola/database.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <tuple>

namespace {

constexpr char Magic[4] = {'F', 'K', 'D', 'B'};
constexpr std::uint32_t Version = 1;
// Four magic bytes and six 4-byte numbers: 4 + 6 * 4 = 28.
constexpr std::size_t HeaderSize = 28;
// Two 8-byte names and seven 4-byte numbers: 2 * 8 + 7 * 4 = 44.
constexpr std::size_t EntrySize = 44;
constexpr std::uint32_t VoicedBit = 0x80000000u;
constexpr std::uint64_t LargestFile = 1ull << 30;

// Builds the value byte by byte, so neither alignment nor the machine's byte order matters: 80 3E
// 00 00 (hex) gives 0x3E80 = 16000. The casts come before the shifts because a byte of 0x80 or
// more shifted by 24 would not fit a signed int.
std::uint32_t readU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void appendU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

// Compares plain ranges instead of calling isalpha, so the locale has no say and negative char
// values simply fail.
bool nameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' || c == '2' || c == '_';
}

// A zero-padded stored name; false when it is empty, unterminated or holds other characters.
bool readName(const std::uint8_t* at, std::string& name) {
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(at, 0, DatabaseNameSize));
  if (!end) return false;
  name.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at));
  if (!PhonemeNameValid(name)) return false;
  return std::all_of(end, at + DatabaseNameSize, [](std::uint8_t b) { return b == 0; });
}

// Must order entries as the comparison in DatabaseFind does, by left and then right, or the binary
// search misses entries.
bool entryLess(const DiphoneEntry& a, const DiphoneEntry& b) {
  return std::tie(a.left, a.right) < std::tie(b.left, b.right);
}

}  // namespace

void DatabaseIndex(DiphoneDatabase& database) {
  std::sort(database.diphones.begin(), database.diphones.end(), entryLess);
  database.phonemes.clear();
  for (const DiphoneEntry& entry : database.diphones) {
    database.phonemes.push_back(entry.left);
    database.phonemes.push_back(entry.right);
  }
  // unique drops only neighbouring repeats, hence the sort: a, b, b, a becomes a, a, b, b and then
  // a, b.
  std::sort(database.phonemes.begin(), database.phonemes.end());
  database.phonemes.erase(std::unique(database.phonemes.begin(), database.phonemes.end()), database.phonemes.end());
}

namespace {

// Every entry's samples and marks lie inside the file's parts, marks inside their diphone.
bool entriesConsistent(const DiphoneDatabase& database) {
  for (std::size_t i = 0; i < database.diphones.size(); ++i) {
    const DiphoneEntry& entry = database.diphones[i];
    // Strict order also rejects duplicates, since equal neighbours are not less than each other.
    if (i > 0 && !entryLess(database.diphones[i - 1], entry)) return false;
    // Widened to 64 bits because a 32-bit sum could wrap: 0xFFFFFFFF + 1 would become 0 and pass.
    if (std::uint64_t{entry.firstSample} + entry.sampleCount > database.samples.size()) return false;
    if (entry.begin > entry.boundary || entry.boundary > entry.end || entry.end > entry.sampleCount) return false;
    if (std::uint64_t{entry.firstMark} + entry.markCount > database.marks.size()) return false;
    if (entry.sampleCount > 0 && entry.markCount == 0) return false;
    for (std::uint32_t m = 0; m < entry.markCount; ++m) {
      const std::uint32_t position = database.marks[entry.firstMark + m].position;
      if (position >= entry.sampleCount) return false;
      if (m > 0 && position <= database.marks[entry.firstMark + m - 1].position) return false;
    }
  }
  return true;
}

}  // namespace

bool PhonemeNameValid(std::string_view name) {
  return !name.empty() && name.size() < DatabaseNameSize && std::all_of(name.begin(), name.end(), nameCharacter);
}

DatabaseStatus DatabaseParse(const std::uint8_t* bytes, std::size_t size, DiphoneDatabase& database) {
  // Cleared first, so that each early return leaves the caller an empty database.
  database = {};
  if (size < HeaderSize || std::memcmp(bytes, Magic, sizeof Magic) != 0) return DatabaseStatus::Corrupt;
  const std::uint32_t version = readU32(bytes + 4);
  const std::uint32_t rate = readU32(bytes + 8);
  const std::uint32_t pitch = readU32(bytes + 12);
  const std::uint64_t diphoneCount = readU32(bytes + 16);
  const std::uint64_t markCount = readU32(bytes + 20);
  const std::uint64_t sampleCount = readU32(bytes + 24);
  if (version != Version || rate != DatabaseSampleRate || pitch < 30 || pitch > 1000) return DatabaseStatus::Corrupt;
  // The 64-bit counts keep this sum from overflowing, and the exact match ties the resizes below
  // to the bytes really present. One diphone, 2 marks and 100 samples need 28 + 44 + 8 + 200 = 280
  // bytes.
  if (HeaderSize + diphoneCount * EntrySize + markCount * 4 + sampleCount * 2 != size) return DatabaseStatus::Corrupt;

  DiphoneDatabase read;
  read.sampleRate = static_cast<int>(rate);
  read.carrierPitch = static_cast<int>(pitch);
  read.diphones.resize(diphoneCount);
  const std::uint8_t* at = bytes + HeaderSize;
  for (DiphoneEntry& entry : read.diphones) {
    if (!readName(at, entry.left) || !readName(at + DatabaseNameSize, entry.right)) return DatabaseStatus::Corrupt;
    const std::uint8_t* numbers = at + 2 * DatabaseNameSize;
    entry.firstSample = readU32(numbers);
    entry.sampleCount = readU32(numbers + 4);
    entry.begin = readU32(numbers + 8);
    entry.boundary = readU32(numbers + 12);
    entry.end = readU32(numbers + 16);
    entry.firstMark = readU32(numbers + 20);
    entry.markCount = readU32(numbers + 24);
    at += EntrySize;
  }
  read.marks.resize(markCount);
  for (PitchMark& mark : read.marks) {
    const std::uint32_t value = readU32(at);
    mark = {value & ~VoicedBit, (value & VoicedBit) != 0};
    at += 4;
  }
  read.samples.resize(sampleCount);
  for (std::int16_t& sample : read.samples) {
    // Goes through 16 unsigned bits to recover the sign: FE FF is 0xFFFE, which becomes -2.
    sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
    at += 2;
  }
  if (!entriesConsistent(read)) return DatabaseStatus::Corrupt;
  // The entries are already sorted at this point; the call is needed for the phoneme list, which
  // the file does not store.
  DatabaseIndex(read);
  database = std::move(read);
  return DatabaseStatus::Ok;
}

DatabaseStatus DatabaseRead(const std::string& path, DiphoneDatabase& database) {
  database = {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return DatabaseStatus::CannotOpen;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return DatabaseStatus::CannotOpen;
  if (static_cast<std::uint64_t>(size) > LargestFile) return DatabaseStatus::Corrupt;
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return DatabaseStatus::CannotOpen;
  return DatabaseParse(bytes.data(), bytes.size(), database);
}

// Reorders the caller's own database, then builds the whole image in memory; the file is opened,
// and so truncated, only once the checks have passed.
bool DatabaseWrite(const std::string& path, DiphoneDatabase& database) {
  DatabaseIndex(database);
  if (!entriesConsistent(database) || database.marks.size() > std::numeric_limits<std::uint32_t>::max() ||
      database.samples.size() > std::numeric_limits<std::uint32_t>::max())
    return false;
  // Bit 31 carries the voiced flag in the file, so a position using it would be read back wrongly.
  for (const PitchMark& mark : database.marks)
    if (mark.position & VoicedBit) return false;
  std::string out(Magic, sizeof Magic);
  appendU32(out, Version);
  appendU32(out, static_cast<std::uint32_t>(database.sampleRate));
  appendU32(out, static_cast<std::uint32_t>(database.carrierPitch));
  appendU32(out, static_cast<std::uint32_t>(database.diphones.size()));
  appendU32(out, static_cast<std::uint32_t>(database.marks.size()));
  appendU32(out, static_cast<std::uint32_t>(database.samples.size()));
  for (const DiphoneEntry& entry : database.diphones) {
    if (!PhonemeNameValid(entry.left) || !PhonemeNameValid(entry.right)) return false;
    for (const std::string* name : {&entry.left, &entry.right}) {
      std::string padded = *name;
      padded.resize(DatabaseNameSize, '\0');
      out += padded;
    }
    for (std::uint32_t value : {entry.firstSample, entry.sampleCount, entry.begin, entry.boundary, entry.end, entry.firstMark,
                                 entry.markCount})
      appendU32(out, value);
  }
  for (const PitchMark& mark : database.marks) appendU32(out, mark.position | (mark.voiced ? VoicedBit : 0));
  for (std::int16_t sample : database.samples) {
    out += static_cast<char>(static_cast<std::uint16_t>(sample) & 0xff);
    out += static_cast<char>(static_cast<std::uint16_t>(sample) >> 8);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing flushes the buffer, so a late write failure still shows in the stream state returned
  // next.
  file.close();
  return static_cast<bool>(file);
}

// The first entry not less than the key may be a different diphone, so both names are compared
// again. The result points into the vector and is valid only until the diphones are changed.
const DiphoneEntry* DatabaseFind(const DiphoneDatabase& database, std::string_view left, std::string_view right) {
  const auto it = std::lower_bound(database.diphones.begin(), database.diphones.end(), std::pair{left, right},
                                   [](const DiphoneEntry& entry, const std::pair<std::string_view, std::string_view>& key) {
                                     return std::pair<std::string_view, std::string_view>{entry.left, entry.right} < key;
                                   });
  if (it == database.diphones.end() || it->left != left || it->right != right) return nullptr;
  return &*it;
}

bool DatabaseHasPhoneme(const DiphoneDatabase& database, std::string_view name) {
  return std::binary_search(database.phonemes.begin(), database.phonemes.end(), name,
                            [](std::string_view a, std::string_view b) { return a < b; });
}
