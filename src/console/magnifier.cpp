/*
 * Repeats a line of text enlarged on one console row, scrolled so that the character before the
 * cursor stays in view. Settings or direct calls fix the row, factor and colours, which later
 * draws read from shared state. Each draw moves the window of visible characters only as far as
 * needed, splits it around the cursor character and records the pieces for MagnifierShown.
 */
#include "console/magnifier.h"

#include <algorithm>
#include <cstdint>

#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/text.h"

namespace {

int row = 1;
int factor = 0;  // 0: the magnifier is off
int start = 1;   // kept between calls so that the line scrolls smoothly
int textColour = 14, backgroundColour = 6, cursorColour = 3;
MagnifiedLine shown;

// The background takes the high four bits: text 14 on background 6 gives 6 * 16 + 14 = 110.
std::uint8_t attribute(int foreground) {
  return static_cast<std::uint8_t>((backgroundColour << 4) | foreground);
}

// A setting as a whole number within [low, high]; absent gives `absent`, anything else `bad`.
int numberSetting(std::string_view key, int low, int high, int absent, int bad) {
  const std::string value = SuiteIniRead("BAIXAVISAO", key);
  if (TrimBlanks(value).empty()) return absent;
  const std::optional<int> number = ParseWholeNumber(value);
  return number && *number >= low && *number <= high ? *number : bad;
}

}  // namespace

void MagnifierSetColors(int text, int background, int cursor) {
  textColour = text & 15;
  backgroundColour = background & 15;
  cursorColour = cursor & 15;
}

void MagnifierSetup(int magnifierRow, int magnifierFactor) {
  shown = {};
  if (magnifierFactor <= 0) {
    factor = 0;
    return;
  }
  row = std::clamp(magnifierRow, 1, ConsoleRows);
  factor = std::min(magnifierFactor, 10);
  start = 1;
}

void MagnifierReadSettings() {
  MagnifierSetColors(numberSetting("CORLETRA", 0, 15, 14, 14), numberSetting("CORFUNDO", 0, 15, 6, 6),
                     numberSetting("CORCURSOR", 0, 15, 3, 3));
  // A missing or blank value leaves the magnifier off, while an unreadable or out-of-range one,
  // such as 12, gives factor 3.
  const int magnification = numberSetting("AMPLIACAO", 0, 10, 0, 3);
  if (magnification == 0) {
    MagnifierSetup(1, 0);
    return;
  }
  ConsoleOpen();
  MagnifierSetup(1, magnification);
}

void MagnifierShow(std::string_view text, int position) {
  if (factor == 0) return;
  const int p = std::max(position, 1);
  if (p - 1 < start) start = p - 1;
  start = std::max(start, 1);
  const int fitting = ConsoleColumns / factor;
  // Scrolls right just enough to put the cursor character last: with 20 fitting and start 1,
  // position 30 gives start 10, showing characters 10 to 29.
  if (p > start + fitting) start = p - fitting;
  // The characters shown, padded with blanks so that the line covers its row.
  std::string visible(static_cast<std::size_t>(fitting), ' ');
  // Past the end of the text the row stays blank; substr would throw for a start beyond the size.
  if (static_cast<std::size_t>(start - 1) < text.size())
    visible.replace(0, std::string::npos,
                    text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(fitting)));
  visible.resize(static_cast<std::size_t>(fitting), ' ');
  // r is the cursor's 1-based place in the window, from 1 to fitting + 1; at the upper end `after`
  // is empty.
  const auto r = static_cast<std::size_t>(p - start + 1);
  shown.start = start;
  shown.before = r > 2 ? visible.substr(0, r - 2) : std::string();
  shown.cursor = r >= 2 ? visible.substr(r - 2, 1) : std::string();
  shown.after = visible.substr(r - 1);
  const int used = static_cast<int>(shown.before.size() + shown.cursor.size());

  ConsoleDrawMagnified(row, 0, shown.before, factor, attribute(textColour));
  ConsoleDrawMagnified(row, static_cast<int>(shown.before.size()), shown.cursor, factor, attribute(cursorColour));
  ConsoleDrawMagnified(row, used, shown.after, factor, attribute(textColour));
}

void MagnifierHide() {
  shown = {};
  ConsoleRepaint();
}

const MagnifiedLine& MagnifierShown() { return shown; }
