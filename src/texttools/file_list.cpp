/*
 * Turns a chooser pattern into an ordered list of directory entries. The pattern is taken apart
 * into a folder and finished wildcard patterns, the entries handed in by the caller are filtered
 * by the attribute mask and by each pattern, and the result can be sorted in place. Nothing is
 * kept between calls, so the steps meet only in the values passed along. Matching depends on the
 * stars that parsing appends, so the two must change together.
 */
#include "texttools/file_list.h"

#include <algorithm>
#include <numeric>

#include "platform/text.h"
#include "speech/speech.h"
#include "texttools/file_chooser.h"

namespace {

constexpr std::size_t NumberWidth = 15;
constexpr int SpecialBits = FileAttrHidden | FileAttrSystem | FileAttrVolume | FileAttrDirectory;

// The vowels with every accent, as UTF-8 for reading.
struct AccentedVowel {
  char vowel;
  const char* forms;
};
constexpr AccentedVowel AccentedVowels[] = {
    {'A', "a|á|à|ã|â|ä"}, {'E', "e|é|è|ê|ë"}, {'I', "i|í|ì|î|ï"},
    {'O', "o|ó|ò|ô|õ|ö"}, {'U', "u|ú|ù|û|ü"},
};

// Empty pieces are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty piece, so
// callers must skip what they do not want.
std::vector<std::string> splitAtBars(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    pieces.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return pieces;
}

// A given "*.*" becomes "*.**" here, which is why ChooserMatch accepts several stars after the
// dot.
void addPattern(std::vector<std::string>& patterns, std::string pattern) {
  pattern += pattern.find('.') != std::string::npos ? "*" : "*.*";
  patterns.push_back(std::move(pattern));
}

std::string_view extensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

ChooserPattern ParseChooserPattern(std::string_view pattern) {
  ChooserPattern parsed;
  const std::size_t cut = pattern.find_last_of("\\/:");
  if (cut != std::string_view::npos) {
    parsed.folder = pattern.substr(0, cut + 1);
    pattern.remove_prefix(cut + 1);
  }
  for (const std::string& piece : splitAtBars(pattern)) {
    // Clearing bit 0x20 turns a small ASCII letter into its capital, so "a" (0x61) and "A" (0x41)
    // find the same row. A longer piece is not looked up.
    const auto* vowel = piece.size() == 1
        ? std::find_if(std::begin(AccentedVowels), std::end(AccentedVowels),
                       [&](const AccentedVowel& v) { return v.vowel == (piece[0] & ~0x20); })
        : std::end(AccentedVowels);
    if (vowel != std::end(AccentedVowels)) {
      for (std::string& form : splitAtBars(Cp1252FromUtf8(vowel->forms))) addPattern(parsed.names, form);
    } else if (!piece.empty()) {
      addPattern(parsed.names, piece);
    }
  }
  if (parsed.names.empty()) parsed.names.emplace_back("*.*");
  return parsed;
}

bool ChooserMatch(std::string_view pattern, std::string_view name) {
  if (WildcardMatch(pattern, name)) return true;
  // "x*.*", "*.**" and "x." also stand for the names without an extension.
  const std::size_t dot = pattern.rfind('.');
  // For "x*.*" and the name "xyz", the tail after the last dot is only stars, so the name is tried
  // against "x*".
  return dot != std::string_view::npos && name.find('.') == std::string_view::npos &&
         pattern.find_first_not_of('*', dot + 1) == std::string_view::npos &&
         WildcardMatch(pattern.substr(0, dot), name);
}

int EntryAttributes(const DirectoryEntry& entry) {
  int bits = entry.directory ? FileAttrDirectory : FileAttrArchive;
  if (entry.hidden) bits |= FileAttrHidden;
  if (entry.readOnly) bits |= FileAttrReadOnly;
  return bits;
}

// Read-only is not a special bit: a read-only file passes a mask without it, while a mask that has
// it lists read-only entries only.
bool PassesAttributeMask(const DirectoryEntry& entry, int mask) {
  const int bits = EntryAttributes(entry);
  if ((bits & SpecialBits & ~mask) != 0) return false;
  if ((bits & mask) == mask) return true;
  return mask == FileAttrArchive && !entry.directory;
}

std::vector<FileEntry> SelectEntries(const std::vector<DirectoryEntry>& folder,
                                     const std::vector<std::string>& patterns, int attributeMask) {
  std::vector<const DirectoryEntry*> passing;
  for (const DirectoryEntry& entry : folder)
    if (PassesAttributeMask(entry, attributeMask)) passing.push_back(&entry);
  std::vector<FileEntry> selected;
  for (const std::string& pattern : patterns) {
    for (const DirectoryEntry* entry : passing)
      if (ChooserMatch(pattern, entry->name)) selected.push_back(FileEntry{*entry, false});
  }
  return selected;
}

std::string FoldName(std::string_view name) { return UpperPlain(name); }

std::string NameSortKey(std::string_view name) {
  std::string key = FoldName(name);
  const std::size_t digits = key.find_first_not_of("0123456789");
  const std::size_t run = digits == std::string::npos ? key.size() : digits;
  // "2.txt" gets fourteen zeros and "10.txt" thirteen, so 2 sorts before 10 although "1" is below
  // "2" as a character. Longer runs and names without leading digits stay as they are.
  if (run > 0 && run < NumberWidth) key.insert(0, NumberWidth - run, '0');
  return key;
}

bool ChooserNeedsDetails(int attributeMask, int sortKind) {
  return (attributeMask & FileAttrReadOnly) != 0 || sortKind == SortBySize || sortKind == SortByTime;
}

void SortEntries(std::vector<FileEntry>& entries, int sortKind) {
  // Keys are made once per entry, not once per comparison.
  struct Keyed {
    std::string primary;
    std::string name;
    std::uint64_t number = 0;
    std::size_t index = 0;
  };
  std::vector<Keyed> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry& e = entries[i].entry;
    keys[i].name = NameSortKey(e.name);
    keys[i].index = i;
    if (sortKind == SortByExtension) keys[i].primary = FoldName(extensionOf(e.name));
    if (sortKind == SortBySize) keys[i].number = e.size;
    // Flipping the top bit makes signed values compare correctly as unsigned ones: -1 becomes 2^63
    // - 1 and 0 becomes 2^63, so times before zero come first.
    if (sortKind == SortByTime) keys[i].number = static_cast<std::uint64_t>(e.modified) ^ (1ull << 63);
  }
  std::stable_sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
    if (sortKind == SortBySize || sortKind == SortByTime) {
      if (a.number != b.number) return a.number < b.number;
    } else if (sortKind == SortByExtension && a.primary != b.primary) {
      return a.primary < b.primary;
    }
    // Equal sizes, times or extensions fall through to the name, and equal names keep their
    // earlier order because the sort is stable.
    return a.name < b.name;
  });
  std::vector<FileEntry> sorted;
  sorted.reserve(entries.size());
  // Each index occurs once among the keys, so no entry is moved from twice.
  for (const Keyed& k : keys) sorted.push_back(std::move(entries[k.index]));
  entries = std::move(sorted);
}
