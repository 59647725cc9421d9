/*
 * Keeps a sorted table of words and respellings and swaps a word for its entry. ExceptionsLoad
 * fills and sorts the table, which the binary search behind ExceptionApply depends on; the stored
 * words are upper case, so the words looked up must be too. The table is one shared variable
 * without a lock, so a load must not overlap a lookup.
 */
#include "tradutor/portug/exceptions.h"

#include <algorithm>
#include <vector>

#include "tradutor/portug/latin1.h"

namespace {

constexpr std::size_t MaxExceptions = 15000;
constexpr std::size_t MaxLine = 255;

struct Exception {
  std::string word;
  std::string respelling;
};
std::vector<Exception> exceptions;

// The pointer leads into the table and holds only until the next load or discard.
const Exception* find(std::string_view word) {
  auto it = std::lower_bound(exceptions.begin(), exceptions.end(), word,
                             [](const Exception& e, std::string_view w) { return e.word < w; });
  return it != exceptions.end() && it->word == word ? &*it : nullptr;
}

}  // namespace

bool ExceptionsLoad(std::string_view path) {
  exceptions.clear();
  std::vector<std::string> lines;
  if (!portug::ReadLines(path, lines)) return false;
  for (const std::string& raw : lines) {
    if (exceptions.size() >= MaxExceptions) break;
    if (raw.empty()) continue;
    std::string line = portug::UpperText(std::string_view(raw).substr(0, MaxLine));
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::size_t bar = line.find('|', equals + 1);
    std::size_t end = bar == std::string::npos ? line.size() : bar;
    // Text from the bar on is dropped: "CASA=KAZA|x" stores CASA and KAZA.
    exceptions.push_back({line.substr(0, equals), line.substr(equals + 1, end - equals - 1)});
  }
  std::sort(exceptions.begin(), exceptions.end(),
            [](const Exception& a, const Exception& b) { return a.word < b.word; });
  return true;
}

void ExceptionsDiscard() { exceptions.clear(); }

int ExceptionCount() { return static_cast<int>(exceptions.size()); }

void ExceptionApply(std::string& word) {
  if (word.empty() || exceptions.empty()) return;
  // The stripped endings stay in place after end: a word of many S and M costs no copies.
  std::size_t end = word.size();
  for (;;) {
    // The longest form is tried first, so an entry for CASAS wins over one for CASA; with
    // CASA=KAZA alone, CASAS becomes KAZA + S.
    if (const Exception* entry = find(std::string_view(word).substr(0, end))) {
      word = entry->respelling + word.substr(end);
      return;
    }
    char last = word[end - 1];
    if (last != 'S' && last != 'M') return;  // word unchanged
    if (--end == 0) return;                   // the whole word again
  }
}
