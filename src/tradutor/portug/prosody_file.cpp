// Reading the ".pro" prosody configuration and the ".dfn" diphone list.
#include <algorithm>
#include <array>
#include <charconv>

#include "platform/text.h"
#include "tradutor/portug/latin1.h"
#include "tradutor/portug/prosody.h"
#include "tradutor/portug/prosody_tables.h"

using portug::Latin1;

namespace portug {
// ProsodyLoad and ProsodyDiscard replace this object as a whole; the stages only read it, so a
// load must come before them for anything but defaults.
ProsodyTables prosody;
// DiphoneListHas searches by halves, so whatever fills this must upper-case and sort it, as
// DiphoneListSet does.
std::vector<std::string> diphones;
}  // namespace portug

namespace {

// Entries past these limits are dropped without a message, though their lines are still checked
// for "=".
constexpr std::size_t MaxDurations = 100;
constexpr std::size_t MaxKeywords = 1000;
constexpr std::size_t MaxPatterns = 300;

// Headers are compared in exact case, so "[chaves]" would not open the keyword section.
constexpr Latin1 DurationHeader = u8"[DURAÇÃO]";
constexpr Latin1 KeywordHeader = u8"[CHAVES]";
constexpr Latin1 PatternHeader = u8"[PROSÓDIA]";
constexpr Latin1 FileMissing = u8"Configuração da prosódia não foi achada";
constexpr Latin1 NoDurations = u8"Duração dos difones errada ou ausente";
constexpr Latin1 BadPhoneme = u8"Configuração da prosódia: fonema errado: ";
constexpr Latin1 NoKeywords = u8"Prosódia: palavras chaves ausentes";
constexpr Latin1 BadKeyword = u8"Configuração da prosódia: chave errada: ";
constexpr Latin1 NoPatterns = u8"Prosódia: especificações ausentes";
// Left to the implementer by the Part: the pitch settings that cannot be read.
constexpr Latin1 BadFrequency = u8"Configuração da prosódia: frequência errada: ";
constexpr Latin1 BadPitchTable = u8"Configuração da prosódia: tabela de frequências errada: ";

ProsodyMessageBox messageBox = nullptr;
std::vector<std::string> messages;

void show(std::string message) {
  // The box goes first because the message is moved into the list afterwards.
  if (messageBox != nullptr) messageBox(message);
  messages.push_back(std::move(message));
}

// A whole decimal integer (an optional sign, then digits, nothing else).
bool readInteger(std::string_view text, int& value) {
  text = TrimBlanks(text);
  // from_chars takes a minus sign but no plus, so the plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The lines of a section: after the first line that, trimmed, equals header, up to a line
// beginning with "[" or the end; empty lines and "*" or ";" lines are left out.
bool sectionLines(const std::vector<std::string>& lines, std::string_view header,
                  std::vector<std::string_view>& out) {
  out.clear();
  // The views in out point into lines, which must outlive them. Only the first section with this
  // header is read.
  auto start = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return TrimBlanks(l) == header; });
  if (start == lines.end()) return false;
  for (auto it = start + 1; it != lines.end(); ++it) {
    std::string_view line = *it;
    if (line.empty()) continue;
    // line.front() is the raw first character, so a "[" or "*" after a blank makes the line
    // content.
    if (line.front() == '[') break;
    if (line.front() == '*' || line.front() == ';') continue;
    out.push_back(line);
  }
  return true;
}

// A missing header or "=" fails the load, but an unreadable number only shows a message and leaves
// the entry at 100.
bool readDurations(const std::vector<std::string>& lines, portug::ProsodyTables& t) {
  std::vector<std::string_view> section;
  if (!sectionLines(lines, DurationHeader, section)) {
    show(NoDurations.str());
    return false;
  }
  for (std::string_view line : section) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      show(BadPhoneme.str() + std::string(line));
      return false;
    }
    if (t.durations.size() >= MaxDurations) continue;
    portug::Duration entry;
    entry.name = std::string(TrimBlanks(line.substr(0, equals)).substr(0, 2));
    if (!readInteger(line.substr(equals + 1), entry.milliseconds)) {
      show(BadPhoneme.str() + std::string(line));
      // Needed although 100 is the default: for "80x" from_chars has already stored 80 before the
      // leftover "x" is noticed.
      entry.milliseconds = 100;
    }
    t.durations.push_back(entry);
  }
  return true;
}

bool readKeywords(const std::vector<std::string>& lines, portug::ProsodyTables& t) {
  std::vector<std::string_view> section;
  if (!sectionLines(lines, KeywordHeader, section)) {
    show(NoKeywords.str());
    return false;
  }
  for (std::string_view line : section) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      show(BadKeyword.str() + std::string(line));
      return false;
    }
    if (t.keywords.size() >= MaxKeywords) continue;
    // Class text is upper-cased like the pattern lines, so the two can be compared directly in
    // AssignIntonation.
    t.keywords.push_back({portug::UpperText(TrimBlanks(line.substr(0, equals))),
                          portug::UpperText(TrimBlanks(line.substr(equals + 1)).substr(0, 2))});
  }
  // The stable sort keeps duplicates in file order, so KeywordClass finds the first of them.
  std::stable_sort(t.keywords.begin(), t.keywords.end(),
                   [](const portug::Keyword& a, const portug::Keyword& b) { return a.word < b.word; });
  return true;
}

bool readPatterns(const std::vector<std::string>& lines, portug::ProsodyTables& t) {
  std::vector<std::string_view> section;
  if (!sectionLines(lines, PatternHeader, section)) {
    show(NoPatterns.str());
    return false;
  }
  for (std::string_view original : section) {
    std::string line = portug::UpperText(original);
    std::string_view view = line;
    if (view.starts_with("HERTZ=")) {
      // A later HERTZ= line replaces an earlier one; zero and negative values fail the load.
      if (!readInteger(view.substr(6), t.baseFrequency) || t.baseFrequency <= 0) {
        show(BadFrequency.str() + line);
        return false;
      }
    } else if (view.starts_with("TABHERTZ=")) {
      std::string_view rest = view.substr(9);
      // One percentage per digit 0 to 9 of a specification; zero means no pitch point.
      std::array<int, 10> table{};
      std::size_t count = 0;
      bool good = true;
      while (good) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, std::min(comma, rest.size()));
        // The count is tested first so that an eleventh number is refused before table is indexed.
        // A trailing comma leaves an empty item, which is unreadable and fails too.
        if (count >= table.size() || !readInteger(item, table[count]) || table[count] < 0) good = false;
        else ++count;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      if (!good || count != table.size()) {
        show(BadPitchTable.str() + line);
        return false;
      }
      t.pitchTable = table;
    } else {
      std::size_t equals = view.find('=');
      if (equals == std::string_view::npos) {
        show(BadKeyword.str() + line);
        return false;
      }
      if (t.patterns.size() >= MaxPatterns) continue;
      portug::Pattern pattern;
      std::string_view classes = TrimBlanks(view.substr(0, equals));
      std::string* parts[] = {&pattern.previous, &pattern.current, &pattern.next};
      // Parts not given stay empty and match anything: "|XX=357" has any previous class, the
      // current class XX and any next one.
      for (std::string* part : parts) {
        std::size_t bar = classes.find('|');
        *part = std::string(classes.substr(0, std::min(bar, classes.size())).substr(0, 3));
        if (bar == std::string_view::npos) {
          classes = {};
          break;
        }
        classes.remove_prefix(bar + 1);
      }
      // A specification is three characters; a shorter one is padded with the neutral 5.
      pattern.specification = std::string(TrimBlanks(view.substr(equals + 1)).substr(0, 3));
      // AssignIntonation reads characters 0 and 2, so the length must be three: "3" becomes "355".
      pattern.specification.resize(3, '5');
      t.patterns.push_back(std::move(pattern));
    }
  }
  return true;
}

}  // namespace

void ProsodySetMessageBox(ProsodyMessageBox box) { messageBox = box; }

const std::vector<std::string>& ProsodyMessages() { return messages; }

void ProsodyDiscard() { portug::prosody = portug::ProsodyTables{}; }

bool ProsodyLoad(std::string_view path) {
  ProsodyDiscard();
  messages.clear();
  std::vector<std::string> lines;
  if (!portug::ReadLines(path, lines)) {
    show(FileMissing.str());
    return false;
  }
  // Filled apart and moved over at the end, so a failure in any section leaves the tables as
  // ProsodyDiscard set them. The sections are read in turn and the first failure stops the rest.
  portug::ProsodyTables loaded;
  if (!readDurations(lines, loaded) || !readKeywords(lines, loaded) ||
      !readPatterns(lines, loaded))
    return false;
  portug::prosody = std::move(loaded);
  return true;
}

int ProsodyBaseFrequency() { return portug::prosody.baseFrequency; }

bool DiphoneListLoad(std::string_view path) {
  // Cleared before reading, so a file that cannot be opened leaves an empty list, with which
  // DiphoneListHas is false for every pair.
  DiphoneListDiscard();
  std::vector<std::string> lines;
  if (!portug::ReadLines(path, lines)) return false;
  auto nameCharacter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' || c == '2' || c == '_';
  };
  std::vector<std::string> pairs;
  for (const std::string& raw : lines) {
    std::string_view line = TrimBlanks(raw);
    if (line.empty() || line.front() == '!' || line.front() == '*' || line.front() == ';') continue;
    // Splits the line into two runs of name characters and ignores what follows: "r2 / a" gives
    // "r2-a". A line with one name gives a pair ending in "-".
    std::size_t end = 0;
    while (end < line.size() && nameCharacter(line[end])) ++end;
    std::size_t second = end;
    while (second < line.size() && !nameCharacter(line[second])) ++second;
    std::size_t secondEnd = second;
    while (secondEnd < line.size() && nameCharacter(line[secondEnd])) ++secondEnd;
    pairs.push_back(std::string(line.substr(0, end)) + "-" +
                    std::string(line.substr(second, secondEnd - second)));
  }
  DiphoneListSet(pairs);
  return true;
}

void DiphoneListSet(const std::vector<std::string>& pairs) {
  portug::diphones.clear();
  portug::diphones.reserve(pairs.size());
  for (const std::string& pair : pairs) portug::diphones.push_back(portug::UpperText(pair));
  // Duplicates are kept and counted by DiphoneListCount; binary_search only needs the order.
  std::sort(portug::diphones.begin(), portug::diphones.end());
}

void DiphoneListDiscard() { portug::diphones.clear(); portug::diphones.shrink_to_fit(); }

int DiphoneListCount() { return static_cast<int>(portug::diphones.size()); }

bool DiphoneListHas(std::string_view pair) {
  // Case is folded, so phonemes that differ only in case share an entry.
  std::string key = portug::UpperText(pair);
  return std::binary_search(portug::diphones.begin(), portug::diphones.end(), key);
}
