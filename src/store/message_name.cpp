#include "store/message_name.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/paths.h"
#include "speech/reading_level.h"
#include "store/message_dir.h"

namespace {

constexpr std::string_view Between = " em ";
constexpr std::string_view DateTimeGap = " - ";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool endsWithFolded(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  const std::string_view tail = text.substr(text.size() - end.size());
  return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) { return upper(a) == upper(b); });
}

// The state told by the extension; the stem is left without it.
bool takeState(std::string_view& stem, MessageState& state) {
  const struct {
    std::string_view extension;
    MessageState state;
  } states[] = {{PendingExtension, MessageState::Pending},
                {SentExtension, MessageState::Sent},
                {UnreadExtension, MessageState::Unread},
                {ReadExtension, MessageState::Read}};
  for (const auto& known : states) {
    if (stem.size() <= known.extension.size() + 1 || !endsWithFolded(stem, known.extension) ||
        stem[stem.size() - known.extension.size() - 1] != '.')
      continue;
    stem.remove_suffix(known.extension.size() + 1);
    state = known.state;
    // A pending message sent on a later try keeps its pending name before ".ENV".
    const std::string pending = "." + std::string(PendingExtension);
    if (state == MessageState::Sent && endsWithFolded(stem, pending)) stem.remove_suffix(pending.size());
    return true;
  }
  return false;
}

// " (n)" at the end: a second message of the same minute.
void dropNumber(std::string_view& stem) {
  if (!stem.ends_with(')')) return;
  const std::size_t open = stem.rfind(" (");
  if (open == std::string_view::npos || open + 3 > stem.size() - 1) return;
  const std::string_view digits = stem.substr(open + 2, stem.size() - open - 3);
  if (digits.find_first_not_of("0123456789") == std::string_view::npos) stem = stem.substr(0, open);
}

bool foldedLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return upper(x) < upper(y); });
}

}  // namespace

bool MessageNameRead(std::string_view name, MessageName& parsed) {
  std::string_view stem = name;
  if (!takeState(stem, parsed.state)) return false;
  dropNumber(stem);
  const std::size_t at = stem.rfind(Between);
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view when = stem.substr(at + Between.size());
  WrittenDate date;
  const std::size_t dateLength = WrittenDateLength(when, date);
  if (dateLength != 10 || when[2] != '-' || !when.substr(dateLength).starts_with(DateTimeGap)) return false;
  when.remove_prefix(dateLength + DateTimeGap.size());
  WrittenTime time;
  if (when.size() != 5 || WrittenTimeLength(when, time) != when.size()) return false;
  parsed.who = stem.substr(0, at);
  parsed.day = date.day;
  parsed.month = date.month;
  parsed.year = date.year;
  parsed.hours = time.hours;
  parsed.minutes = time.minutes;
  return true;
}

void MessageNamesNewestFirst(std::vector<std::string>& names) {
  // Seconds since 1970 (UTC) of each name, from the name's local time at today's offset.
  const std::int64_t offset = static_cast<std::int64_t>(LocalNow().utcOffsetMinutes) * 60;
  std::vector<std::int64_t> when(names.size(), INT64_MIN);
  bool undated = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    MessageName parsed;
    if (MessageNameRead(names[i], parsed)) {
      when[i] = DaysSince1970(parsed.year, parsed.month, parsed.day) * 86400 + parsed.hours * 3600 +
                parsed.minutes * 60 - offset;
    } else {
      undated = true;
    }
  }
  // The file times only when some name tells none: one listing with details, not a look per file.
  if (undated) {
    std::vector<DirectoryEntry> entries;
    std::unordered_map<std::string, std::int64_t> modified;
    if (ListDirectory(".", entries, true)) {
      for (const DirectoryEntry& entry : entries) modified.emplace(entry.name, entry.modified);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (when[i] != INT64_MIN) continue;
      if (const auto found = modified.find(names[i]); found != modified.end()) when[i] = found->second;
    }
  }
  std::vector<std::size_t> order(names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (when[a] != when[b]) return when[a] > when[b];
    return foldedLess(names[a], names[b]);
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (std::size_t i : order) sorted.push_back(std::move(names[i]));
  names = std::move(sorted);
}

void MessageNamesByName(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return foldedLess(a, b); });
}
