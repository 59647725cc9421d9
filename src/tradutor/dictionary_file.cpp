#include "tradutor/dictionary_file.h"

#include <algorithm>

#include "tradutor/load_trace.h"

namespace {

struct Skips {
  std::size_t overLimit = 0;
  std::size_t duplicates = 0;
  std::size_t withoutEquals = 0;
  std::size_t outsideCodePage = 0;
};

// Bytes Windows-1252 leaves undefined, and control bytes other than the tab: such a line is not
// text of the data files' code page (a binary file, a wrong encoding).
bool outsideCodePage(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
           c == 0x9D;
  });
}

bool isEntryLine(std::string_view line) { return !line.empty() && line.front() != ';'; }

void traceSkips(std::string_view name, const Skips& skips) {
  const std::size_t total = skips.overLimit + skips.duplicates + skips.withoutEquals + skips.outsideCodePage;
  if (total == 0) return;
  std::string line = std::string(name) + ": " + std::to_string(total) + " lines skipped (";
  const char* separator = "";
  auto part = [&](std::size_t count, const char* why) {
    if (count == 0) return;
    line += separator + std::to_string(count) + " " + why;
    separator = ", ";
  };
  part(skips.overLimit, "past the limit of entries");
  part(skips.duplicates, "a word given again");
  part(skips.withoutEquals, "without word=respelling");
  part(skips.outsideCodePage, "with bytes outside the code page");
  LoadTraceWrite(line + ")");
}

}  // namespace

std::vector<DictionaryEntry> DictionaryRead(std::string_view name, const std::vector<std::string>& lines,
                                            const DictionaryFormat& format) {
  std::vector<DictionaryEntry> table;
  Skips skips;
  for (const std::string& raw : lines) {
    if (!isEntryLine(raw)) continue;
    if (table.size() >= format.entriesMax) {
      ++skips.overLimit;
      continue;
    }
    const std::string_view cut = std::string_view(raw).substr(0, format.lineMax);
    if (outsideCodePage(cut)) {
      ++skips.outsideCodePage;
      continue;
    }
    const std::string line = format.fold != nullptr ? format.fold(cut) : std::string(cut);
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) {
      ++skips.withoutEquals;
      continue;
    }
    const std::size_t bar = line.find('|', equals + 1);
    const std::size_t end = bar == std::string::npos ? line.size() : bar;
    table.push_back({line.substr(0, equals), line.substr(equals + 1, end - equals - 1)});
  }
  std::stable_sort(table.begin(), table.end(),
                   [](const DictionaryEntry& a, const DictionaryEntry& b) { return a.word < b.word; });
  const auto firsts = std::unique(table.begin(), table.end(), [](const DictionaryEntry& a, const DictionaryEntry& b) {
    return a.word == b.word;
  });
  skips.duplicates = static_cast<std::size_t>(table.end() - firsts);
  table.erase(firsts, table.end());
  traceSkips(name, skips);
  return table;
}

const DictionaryEntry* DictionaryFind(const std::vector<DictionaryEntry>& table, std::string_view word) {
  const auto it = std::lower_bound(table.begin(), table.end(), word,
                                   [](const DictionaryEntry& e, std::string_view w) { return e.word < w; });
  return it != table.end() && it->word == word ? &*it : nullptr;
}
