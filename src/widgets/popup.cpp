#include "widgets/popup.h"

#include <algorithm>
#include <vector>

#include "console/keyboard.h"
#include "console/magnifier.h"
#include "console/window.h"
#include "speech/speech.h"
#include "widgets/screen_area.h"
#include "widgets/screen_review.h"
#include "widgets/widget_text.h"

namespace {

// One item, record TOpcoes: its number equals its 1-based position.
struct TOpcoes {
  int number = 0;
  std::string soundKey;
  std::string text;
};

constexpr int white = 15;
constexpr int yellow = 14;
constexpr std::uint8_t noKey = 0xFF;  // the first pass of PopupRun acts on no key

int left = 1, top = 1, width = 1;
int firstVisible = 1;
std::vector<TOpcoes> items;  // items[0] holds no item
std::uint8_t openingAttribute = 0;
int openingColumn = 1, openingRow = 1;
ScreenArea saved;
std::string chosenText;

int itemCount() { return static_cast<int>(items.size()) - 1; }

int windowHeight() {
  const ConsoleRect window = ConsoleGetWindow();
  return window.bottom - window.top + 1;
}

void drawItem(int number, int colour) {
  const int row = top + number - firstVisible;
  if (row < top || row > windowHeight()) return;
  std::string text = WidgetDisplayText(items[static_cast<std::size_t>(number)].text);
  text.resize(static_cast<std::size_t>(width), ' ');
  ConsoleGotoXY(left, row);
  ConsoleSetTextColor(colour);
  ConsoleWriteText(text.data(), text.size());
}

void drawAll() {
  for (int i = 1; i <= itemCount(); ++i) drawItem(i, white);
}

void makeVisible(int current) {
  const int before = firstVisible;
  if (current >= 1 && current < firstVisible)
    firstVisible = current;
  else if (top + current - firstVisible > windowHeight())
    firstVisible = top + current - windowHeight();
  if (firstVisible != before) drawAll();
}

void speakItem(const TOpcoes& item, bool spell) {
  if (spell) {
    SpeakSpelled(item.text);
    return;
  }
  if (!item.soundKey.empty() && PlaySoundKeyIfPresent(item.soundKey)) return;
  if (item.soundKey.size() > 2 && item.soundKey[1] == '|' && SoundKeyExists(item.soundKey.substr(2))) {
    // "c|name": the character spelled, then the recording of the name.
    SpeakChar(static_cast<std::uint8_t>(item.soundKey[0]));
    PlaySoundKey(item.soundKey.substr(2));
    return;
  }
  SpeakText(item.text);
}

std::uint8_t readKey(std::uint8_t& code, bool& alt) {
  std::uint8_t key = ConsoleReadKey();
  SpeechStop();
  alt = ConsoleKeyModifiers().alt;
  code = key == 0 ? ConsoleReadKey() : 0;
  return key;
}

bool searchable(std::uint8_t key) {
  return WidgetIsAsciiLetter(static_cast<char>(key)) || WidgetIsDigit(static_cast<char>(key)) || key == '*' ||
         key == '+' || key == '-' || key == '/' || (key >= 1 && key <= 26) || key >= 192;
}

// The first item after `current` whose text (leading blanks skipped) begins with the key;
// past the end when there is none.
int search(int current, std::uint8_t key) {
  const std::string wanted = UpperText(std::string(1, static_cast<char>(key)));
  const int from = current > itemCount() ? 1 : current + 1;
  for (int i = std::max(from, 1); i <= itemCount(); ++i) {
    const std::string& text = items[static_cast<std::size_t>(i)].text;
    const auto first = text.find_first_not_of(' ');
    if (first != std::string::npos && UpperText(text.substr(first, 1)) == wanted) return i;
  }
  return itemCount() + 1;
}

int runMenu(int start) {
  chosenText.clear();
  int current = start;
  drawAll();
  makeVisible(current);
  std::uint8_t key = noKey, code = 0;
  bool alt = false;
  if (start == 0) key = readKey(code, alt);
  const int count = itemCount();
  for (;;) {
    if (current >= 1 && current <= count) drawItem(current, white);
    bool spell = false;
    if (key == 0) {
      switch (code) {
        case 80: case 9: ++current; break;
        case 72: --current; break;
        case 71: case 132: current = 1; break;
        case 79: case 118: current = count; break;
        case 73: current -= 10; break;
        case 81: current += 10; break;
        case 77: spell = true; break;
        case 102:
          if (alt) ScreenReview();
          break;
        default: break;
      }
    } else if (key == 17) {
      SpeakText(std::to_string(current) + " de " + std::to_string(count));
    } else if (key == 223) {
      while (!ConsoleKeyPressed()) ConsoleWaitMessage();
    } else if (key != 13 && key != 27 && key != noKey && searchable(key)) {
      current = search(current, key);
    }
    if (count == 0 || current < 1) {
      current = 1;
      SpeechBeep();
    } else if (current > count) {
      current = count;
      SpeechBeep();
    }
    const bool ending = key == 13 || key == 27;
    if (count > 0 && !ending) {
      makeVisible(current);
      drawItem(current, yellow);
      const TOpcoes& item = items[static_cast<std::size_t>(current)];
      MagnifierShow(item.text, 0);
      ConsoleGotoXY(left, top + current - firstVisible);
      speakItem(item, spell);
    }
    if (ending) break;
    key = readKey(code, alt);
  }
  int result = 0;
  if (current >= 1 && current <= count && key != 27) {
    drawItem(current, yellow);
    ConsoleSetTextColor(white);
    chosenText = items[static_cast<std::size_t>(current)].text;
    result = items[static_cast<std::size_t>(current)].number;
  }
  ConsoleGotoXY(1, std::min(top + count, windowHeight()));
  items.resize(1);
  return result;
}

}  // namespace

void PopupOpen(int column, int row, int menuWidth, int itemCount, int backgroundColour) {
  openingAttribute = ConsoleTextAttr();
  openingColumn = ConsoleWhereX();
  openingRow = ConsoleWhereY();
  const ConsoleRect window = ConsoleGetWindow();
  const int columns = window.right - window.left + 1;
  const int rows = window.bottom - window.top + 1;
  menuWidth = std::clamp(menuWidth, 1, columns);
  if (column + menuWidth > columns) column = columns - menuWidth;
  column = std::max(column, 1);
  if (row + itemCount > rows) row = rows + 1 - itemCount;
  row = std::max(row, 1);
  saved = ScreenAreaSave(column, row, column + menuWidth - 1, std::min(rows, row + itemCount - 1));
  ConsoleSetBackColor(backgroundColour);
  PopupBegin(column, row, menuWidth);
}

void PopupBegin(int column, int row, int menuWidth) {
  const ConsoleRect window = ConsoleGetWindow();
  const int columns = window.right - window.left + 1;
  items.assign(1, TOpcoes{});
  items.reserve(100);
  left = std::clamp(column, 1, columns);
  top = std::clamp(row, 1, windowHeight());
  width = std::clamp(menuWidth, 1, columns - left + 1);
  firstVisible = 1;
}

void PopupAdd(std::string_view soundKey, std::string_view text) {
  items.push_back(TOpcoes{static_cast<int>(items.size()), std::string(soundKey), std::string(text)});
}

int PopupRun() {
  // More items than announced draw further down: keep those cells too.
  ScreenArea extra;
  const int lastRow = std::min(windowHeight(), top + itemCount() - 1);
  if (lastRow > saved.bottom && saved.right >= saved.left)
    extra = ScreenAreaSave(saved.left, std::max(saved.bottom + 1, saved.top), saved.right, lastRow);
  const int result = runMenu(1);
  ScreenAreaRestore(extra);
  ScreenAreaRestore(saved);
  saved = {};
  ConsoleSetTextAttr(openingAttribute);
  ConsoleGotoXY(openingColumn, openingRow);
  MagnifierHide();
  return result;
}

int PopupSelect() { return runMenu(0); }

std::string PopupChosenText() { return chosenText; }

std::uint8_t MenuChooseKey(std::string_view keys) {
  std::uint8_t character = 0, extended = 0;
  ReadKeySpoken(character, extended);
  if (character != 0) {
    ConsoleWriteLn();
    return static_cast<std::uint8_t>(UpperText(std::string(1, static_cast<char>(character)))[0]);
  }
  const bool hasControl =
      std::any_of(keys.begin(), keys.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
  const int count = static_cast<int>(keys.size());
  FormReserveLines(count);
  PopupOpen(ConsoleWhereX(), ConsoleWhereY(), hasControl ? 6 : 1, count, 4);
  for (char c : keys) {
    const auto code = static_cast<unsigned char>(c);
    const std::string text = code < 32 ? std::string("Ctrl-") + static_cast<char>(code + 64) : std::string(1, c);
    PopupAdd("_" + std::to_string(code), text);
  }
  const int chosen = PopupRun();
  if (chosen < 1) {
    ConsoleWriteLn();
    return 27;
  }
  const char key = keys[static_cast<std::size_t>(chosen - 1)];
  ConsoleWriteLn(std::string_view(&key, 1));
  return static_cast<std::uint8_t>(key);
}

void FormReserveLines(int n) {
  const int column = ConsoleWhereX();
  for (int i = 0; i < n; ++i) ConsoleWriteLn();
  ConsoleGotoXY(column, ConsoleWhereY() - n);
}
