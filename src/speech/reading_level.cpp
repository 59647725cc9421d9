#include "speech/reading_level.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlphanumeric(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 192;
}

// One or two digits at position at (advanced past them); -1 when there is none. The count of
// digits read is left in digits.
int number(std::string_view text, std::size_t& at, int maxDigits, int& digits) {
  int value = 0;
  digits = 0;
  while (at < text.size() && digits < maxDigits && isDigit(text[at])) {
    value = value * 10 + (text[at] - '0');
    ++at;
    ++digits;
  }
  return digits == 0 ? -1 : value;
}

int daysInMonth(int month, int year) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

bool digitAt(std::string_view text, std::size_t at) { return at < text.size() && isDigit(text[at]); }

}  // namespace

PunctuationLevel PunctuationLevelOf(std::string_view setting) {
  if (setting.empty()) return PunctuationLevel::All;
  switch (setting.front()) {
    case 'N': case 'n': return PunctuationLevel::None;
    case 'A': case 'a': return PunctuationLevel::Some;
    case 'M': case 'm': return PunctuationLevel::Most;
    default: return PunctuationLevel::All;
  }
}

std::string_view PunctuationLevelSetting(PunctuationLevel level) {
  switch (level) {
    case PunctuationLevel::None: return "NENHUMA";
    case PunctuationLevel::Some: return "ALGUMA";
    case PunctuationLevel::Most: return "MAIORIA";
    case PunctuationLevel::All: break;
  }
  return "TODA";
}

bool PunctuationNamed(PunctuationLevel level, std::string_view before, std::string_view rest) {
  if (level == PunctuationLevel::All || rest.empty()) return true;
  const char mark = rest.front();
  const char previous = before.empty() ? ' ' : before.back();
  const char next = rest.size() > 1 ? rest[1] : ' ';
  if ((mark == '.' || mark == ',' || mark == ':') && isAlphanumeric(previous) && isAlphanumeric(next)) return true;
  return level == PunctuationLevel::Most && std::string_view(";:?!()").find(mark) != std::string_view::npos;
}

std::size_t WrittenDateLength(std::string_view text, WrittenDate& date) {
  std::size_t at = 0;
  int digits = 0;
  const int day = number(text, at, 2, digits);
  if (day < 1 || at >= text.size()) return 0;
  const char separator = text[at];
  if (separator != '-' && separator != '/' && separator != '.') return 0;
  ++at;
  const int month = number(text, at, 2, digits);
  if (month < 1 || month > 12 || at >= text.size() || text[at] != separator) return 0;
  ++at;
  const int year = number(text, at, 4, digits);
  if (digits != 4 || digitAt(text, at) || day > daysInMonth(month, year)) return 0;
  date = {day, month, year};
  return at;
}

std::size_t WrittenTimeLength(std::string_view text, WrittenTime& time) {
  std::size_t at = 0;
  int hourDigits = 0, minuteDigits = 0;
  const int hours = number(text, at, 2, hourDigits);
  if (hours < 0 || hours > 23 || at >= text.size()) return 0;
  const char separator = text[at];
  if (separator != ':' && !(separator == '.' && hourDigits == 2)) return 0;
  ++at;
  const int minutes = number(text, at, 2, minuteDigits);
  if (minuteDigits != 2 || minutes > 59 || digitAt(text, at)) return 0;
  if (at + 1 < text.size() && (text[at] == ':' || text[at] == '.') && isDigit(text[at + 1])) return 0;
  time = {hours, minutes};
  return at;
}
