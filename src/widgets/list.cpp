#include "widgets/list.h"

#include <algorithm>
#include <vector>

#include "console/keyboard.h"
#include "console/magnifier.h"
#include "console/window.h"
#include "speech/speech.h"
#include "widgets/screen_review.h"
#include "widgets/widget_text.h"

namespace {

constexpr int yellow = 14;
constexpr int green = 2;

int left = 1, right = 1, top = 1, bottom = 1;
// The items' texts one after the other in one buffer, so that a long list costs no allocation
// per item; item i ends at ends[i].
std::string texts;
std::vector<std::size_t> ends;
std::vector<bool> marks;
int current = 0;       // 0-based; -1 before the first item, count after the last
int firstVisible = 0;  // 0-based
ListItemSpeaker itemSpeaker = nullptr;

int count() { return static_cast<int>(ends.size()); }
int visibleRows() { return bottom - top + 1; }
bool isItem(int index) { return index >= 0 && index < count(); }

std::string_view textOf(int index) {
  const auto at = static_cast<std::size_t>(index);
  const std::size_t begin = at == 0 ? 0 : ends[at - 1];
  return std::string_view(texts).substr(begin, ends[at] - begin);
}

void release() {
  std::string().swap(texts);
  std::vector<std::size_t>().swap(ends);
  std::vector<bool>().swap(marks);
}

void draw(int textColour, bool speak) {
  const auto width = static_cast<std::size_t>(right - left + 1);
  const std::uint8_t normal = ConsoleTextAttr();
  for (int row = 0; row < visibleRows(); ++row) {
    const int index = firstVisible + row;
    std::string shown = isItem(index) ? WidgetDisplayText(textOf(index)) : std::string();
    shown.resize(width, ' ');
    if (index == current)
      ConsoleSetTextColor(yellow);
    else if (isItem(index) && marks[static_cast<std::size_t>(index)])
      ConsoleSetTextColor(green);
    else
      ConsoleSetTextColor(textColour);
    ConsoleGotoXY(left, top + row);
    ConsoleWriteText(shown.data(), shown.size());
  }
  ConsoleSetTextAttr(normal);
  const int row = std::clamp(top + current - firstVisible, top, bottom);
  ConsoleGotoXY(left, row);
  if (!speak) return;
  const std::string_view spoken = isItem(current) ? textOf(current) : std::string_view();
  if (isItem(current) && marks[static_cast<std::size_t>(current)]) SpeechBeep();
  MagnifierShow(spoken, 1);
  ConsoleGotoXY(left, row);
  if (itemSpeaker != nullptr && isItem(current)) {
    itemSpeaker(spoken);
  } else {
    SpeakText(spoken);  // said as it is written
  }
}

void setMarks(int from, int to, bool marked) {
  from = std::max(from, 0);
  to = std::min(to, count() - 1);
  for (int i = from; i <= to; ++i) marks[static_cast<std::size_t>(i)] = marked;
}

// Marks the current item with a beep when it was not marked yet.
void markCurrentAudibly() {
  if (!isItem(current)) return;
  if (!marks[static_cast<std::size_t>(current)]) SpeechBeep();
  marks[static_cast<std::size_t>(current)] = true;
}

bool endingCode(std::uint8_t code, bool alt) {
  if (code == 102) return !alt;
  return (code >= 59 && code <= 68) || code == 69 || code == 70 || code == 75 || code == 77 ||
         (code >= 94 && code <= 105) || code == 115 || code == 116;
}

// Acts on an extended code; true when it ends the run.
bool extendedKey(std::uint8_t code, bool shift, bool alt) {
  switch (code) {
    case 80: case 9:  // Down
      if (shift) markCurrentAudibly();
      ++current;
      if (shift && isItem(current)) marks[static_cast<std::size_t>(current)] = true;
      return false;
    case 72:  // Up
      if (shift && isItem(current)) marks[static_cast<std::size_t>(current)] = false;
      --current;
      return false;
    case 71: case 132:  // Home, Ctrl+Page Up
      if (shift) setMarks(0, current, false);
      SpeechBeep();
      current = 0;
      return false;
    case 79: case 118:  // End, Ctrl+Page Down
      if (shift) setMarks(current, count() - 1, true);
      SpeechBeep();
      current = count() - 1;
      return false;
    case 119:  // Ctrl+Home
      if (!shift) return false;
      setMarks(0, current, true);
      SpeechBeep();
      current = 0;
      return false;
    case 117:  // Ctrl+End
      if (!shift) return false;
      setMarks(current, count() - 1, false);
      current = count() - 1;
      SpeechBeep();
      return false;
    case 73: current -= 10; return false;  // Page Up
    case 81: current += 10; return false;  // Page Down
    case 102:
      if (alt) {
        ScreenReview();
        return false;
      }
      return true;
    default: return endingCode(code, alt);
  }
}

}  // namespace

void ListOpen(int listLeft, int listTop, int listRight, int listBottom) {
  const ConsoleRect window = ConsoleGetWindow();
  const int columns = window.right - window.left + 1;
  const int rows = window.bottom - window.top + 1;
  left = std::clamp(listLeft, 1, columns);
  right = std::clamp(listRight, left, columns);
  top = std::clamp(listTop, 1, rows);
  bottom = std::clamp(listBottom, top, rows);
  release();
  current = 0;
  firstVisible = 0;
  itemSpeaker = nullptr;
}

void ListSetItemSpeaker(ListItemSpeaker speaker) { itemSpeaker = speaker; }

void ListAdd(std::string_view text) {
  texts.append(text);
  ends.push_back(texts.size());
  marks.push_back(false);
}

bool ListRun(int start, int& position, std::uint8_t& key, std::uint8_t& extended, bool speakFirst) {
  const int textColour = ConsoleTextAttr() & 15;
  current = start - 1;
  bool speak = speakFirst;
  key = 0;
  extended = 0;
  for (;;) {
    if (current < firstVisible) firstVisible = current;
    if (current >= firstVisible + visibleRows()) firstVisible = current - visibleRows() + 1;
    current = std::max(current, -1);
    firstVisible = std::max(firstVisible, 0);
    draw(textColour, speak);
    speak = true;

    const std::uint8_t character = ConsoleReadKey();
    const KeyModifiers held = ConsoleKeyModifiers();
    if (character != 0) {
      if (character == ' ' && isItem(current)) {
        marks[static_cast<std::size_t>(current)] = !marks[static_cast<std::size_t>(current)];
      } else if ((character == '+' || character == '-') && isItem(current)) {
        marks[static_cast<std::size_t>(current)] = character == '+';
      } else if (character == '*' || character == '/') {
        setMarks(0, count() - 1, character == '*');
      } else if (character != ' ' && character != '+' && character != '-') {
        key = character;
        break;
      }
      continue;
    }
    const std::uint8_t code = ConsoleReadKey();
    SpeechStop();
    const int before = current;
    if (extendedKey(code, held.shift, held.alt)) {
      extended = code;
      break;
    }
    if (current == before) continue;
    if (current < 0 && itemSpeaker != nullptr && count() > 0) {
      current = 0;  // the first item, drawn and said again
    } else if (current < 0) {
      current = -1;
      SpeechBeep();
    } else if (current >= count()) {
      current = count();
      SpeechBeep();
    }
  }
  ConsoleSetTextColor(textColour);
  position = current + 1;
  MagnifierHide();
  return position >= 1 && position <= count();
}

void ListItem(int position, std::string& text, bool& marked) {
  if (position < 1 || position > count()) {
    text.clear();
    marked = false;
    return;
  }
  text = textOf(position - 1);
  marked = marks[static_cast<std::size_t>(position - 1)];
}

void ListClose() { release(); }
