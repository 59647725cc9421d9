#pragma once
// The exception dictionaries of both voices: lines "word=respelling|comment" read into a table
// sorted by word. What a file holds beyond the table (entries past its limit, a word given
// twice, lines without a word and "=", bytes outside the code page) is skipped and told in one
// summary line to the load trace (tradutor/load_trace.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct DictionaryEntry {
  std::string word;
  std::string respelling;
};

struct DictionaryFormat {
  std::size_t lineMax;                    // a longer line is cut to this many bytes first
  std::size_t entriesMax;                 // reading stops after this many entries
  std::string (*fold)(std::string_view);  // applied to each cut line (case), nullptr for none
};

// The file's lines (without their ends) as a table sorted byte-wise by word, one entry a word (the
// first in the file). Empty lines and ";" comments are not entries. Linear in the lines past the
// limit. name is the file as the trace line calls it.
std::vector<DictionaryEntry> DictionaryRead(std::string_view name, const std::vector<std::string>& lines,
                                            const DictionaryFormat& format);
// The entry of word in a table made by DictionaryRead, or nullptr.
const DictionaryEntry* DictionaryFind(const std::vector<DictionaryEntry>& table, std::string_view word);
