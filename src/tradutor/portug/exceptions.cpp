#include "tradutor/portug/exceptions.h"

#include <vector>

#include "tradutor/dictionary_file.h"
#include "tradutor/portug/latin1.h"

namespace {

constexpr DictionaryFormat Format = {.lineMax = 255, .entriesMax = 15000, .fold = portug::UpperText};

std::vector<DictionaryEntry> exceptions;

}  // namespace

bool ExceptionsLoad(std::string_view path) {
  exceptions.clear();
  std::vector<std::string> lines;
  if (!portug::ReadLines(path, lines)) return false;
  exceptions = DictionaryRead(path, lines, Format);
  return true;
}

void ExceptionsDiscard() { exceptions.clear(); }

int ExceptionCount() { return static_cast<int>(exceptions.size()); }

void ExceptionApply(std::string& word) {
  if (word.empty() || exceptions.empty()) return;
  // The stripped endings stay in place after end: a word of many S and M costs no copies.
  std::size_t end = word.size();
  for (;;) {
    if (const DictionaryEntry* entry = DictionaryFind(exceptions, std::string_view(word).substr(0, end))) {
      word = entry->respelling + word.substr(end);
      return;
    }
    char last = word[end - 1];
    if (last != 'S' && last != 'M') return;  // word unchanged
    if (--end == 0) return;                   // the whole word again
  }
}
