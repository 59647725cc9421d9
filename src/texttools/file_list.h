#pragma once
// The file chooser's list without the screen: the chooser's pattern taken apart, the folder's
// entries that match it and pass the attribute mask, and the four sort orders.

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

struct FileEntry {
  DirectoryEntry entry;
  bool marked = false;
};

// A chooser pattern split into its folder part (up to and including the last "\", "/" or ":";
// empty when there is none) and its name patterns, each ready for matching: a single vowel
// stands for that vowel with every accent; "*" is appended to a pattern with a ".", "*.*" to
// one without. An empty list of names is "*.*".
struct ChooserPattern {
  std::string folder;
  std::vector<std::string> names;
};
ChooserPattern ParseChooserPattern(std::string_view pattern);

// Wildcard match in the manner of the file-finding service the patterns were written for: case
// ignored (accented letters too), and a pattern ending in a "." and only "*"s after it also
// matches the names without a dot.
bool ChooserMatch(std::string_view pattern, std::string_view name);

// The entry's attribute bits (file_chooser.h): directory or ordinary file, hidden, read-only.
int EntryAttributes(const DirectoryEntry& entry);
// Whether an entry is listed under the mask: hidden, system, directory and volume entries only
// when the mask has their bits; then when it has every bit of the mask, or, with the mask 32,
// when it is no directory.
bool PassesAttributeMask(const DirectoryEntry& entry, int mask);

// The entries, in the folder's order, for each name pattern in turn (a name matched by two
// patterns is listed twice), unmarked.
std::vector<FileEntry> SelectEntries(const std::vector<DirectoryEntry>& folder,
                                     const std::vector<std::string>& patterns, int attributeMask);

// A name upper-cased with every accent folded (the chooser's comparisons and searches).
std::string FoldName(std::string_view name);
// The name order's key: the folded name with a leading run of digits padded to 15 digits.
std::string NameSortKey(std::string_view name);
// Whether the listing needs each entry's size, time and read-only bit for the mask and sort.
bool ChooserNeedsDetails(int attributeMask, int sortKind);
// Sorts ascending by the kind (file_chooser.h): by extension then name, size, time, else name.
void SortEntries(std::vector<FileEntry>& entries, int sortKind);
