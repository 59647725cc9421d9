/*
 * Classifies single bytes and cleans text for display or input, without regard to locale and
 * without keeping state.
 */
#include "widgets/widget_text.h"

#include <algorithm>

namespace {

// Without the cast, bytes from 128 up could be negative and count as control bytes.
bool isControl(char c) { return static_cast<unsigned char>(c) < 32; }

}  // namespace

bool WidgetIsDigit(char c) { return c >= '0' && c <= '9'; }

bool WidgetIsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool WidgetIsWordLetter(char c) { return WidgetIsAsciiLetter(c) || static_cast<unsigned char>(c) >= 128; }

// An empty word gives true, as all_of finds no character that fails.
bool WidgetOnlyConsonants(std::string_view word, std::string_view consonants) {
  return std::all_of(word.begin(), word.end(), [consonants](char c) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return consonants.find(upper) != std::string_view::npos;
  });
}

std::string WidgetDisplayText(std::string_view text) {
  std::string shown(text);
  std::replace_if(shown.begin(), shown.end(), isControl, ' ');
  return shown;
}

std::string WidgetSingleLine(std::string_view text) {
  // With no line end, npos keeps the whole text; "a\tb\r\nc" is cut to "a\tb" and becomes "a b".
  text = text.substr(0, text.find_first_of("\r\n"));
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (c == '\t')
      line.push_back(' ');
    else if (!isControl(c))
      line.push_back(c);
  }
  return line;
}
