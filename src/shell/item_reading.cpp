#include "shell/item_reading.h"

#include <array>
#include <cstdint>

#include "console/window.h"
#include "mail/smtp.h"
#include "platform/clock.h"
#include "shell/catalogue.h"
#include "speech/speech.h"
#include "store/message_name.h"

namespace {

constexpr std::array<std::string_view, 12> MonthNames = {
    "janeiro", "fevereiro", "mar\xE7o",  "abril",   "maio",     "junho",
    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

std::string_view stateWords(MessageState state) {
  switch (state) {
    case MessageState::Unread: return "n\xE3o lido, ";
    case MessageState::Pending: return "pendente, para ";
    case MessageState::Sent: return "para ";
    case MessageState::Read: break;
  }
  return {};
}

// "hoje, 10:32" (the voice reads a time as a clock's); "ontem"; "5 de dezembro", with "de 2025"
// for another year.
std::string whenWords(const MessageName& name, CalendarDay today) {
  const std::int64_t days = DaysSince1970(today.year, today.month, today.day) -
                           DaysSince1970(name.year, name.month, name.day);
  if (days == 0) return "hoje, " + std::to_string(name.hours) + ":" + TwoDigits(name.minutes);
  if (days == 1) return "ontem";
  std::string words = std::to_string(name.day) + " de " + std::string(MonthNames[static_cast<std::size_t>(name.month - 1)]);
  if (name.year != today.year) words += " de " + std::to_string(name.year);
  return words;
}

}  // namespace

bool ItemReadingSkims(PunctuationLevel level) {
  return level == PunctuationLevel::Some || level == PunctuationLevel::Most;
}

std::string ItemReadingText(std::string_view name, PunctuationLevel level, CalendarDay today) {
  MessageName parsed;
  if (!ItemReadingSkims(level) || !MessageNameRead(name, parsed)) return std::string(name);
  return std::string(stateWords(parsed.state)) + std::string(parsed.who) + ", " + whenWords(parsed, today);
}

void ItemReadingSpeak(std::string_view name) {
  const ConsoleDate date = ConsoleGetDate();
  SpeakText(ItemReadingText(name, SpeechPunctuationLevel(), {date.year, date.month, date.day}));
}

void ItemReadingSayCount(std::size_t count) {
  if (count == 0) {
    SayMessage("FLLISVAZ", -1);
  } else if (count == 1) {
    SayMessage("FLUMFOLI", -1);
  } else {
    SpeakText(std::to_string(count));
    SayMessage("FLNFOLIM", -1);
  }
}
