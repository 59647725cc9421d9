#include "console/window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "console/braille.h"
#include "console/keyboard.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/sound_player.h"
#include "platform/text.h"

namespace {

constexpr std::size_t CellCount = ConsoleColumns * ConsoleRows;
constexpr std::uint8_t Blank = ' ';
constexpr std::size_t TitleLength = 140;
constexpr int CaretHeight = 2;

constexpr std::array<ScreenRgb, 16> Palette{{
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {142, 0, 142},   {68, 34, 34},    {192, 192, 192},
    {40, 40, 40},    {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0},   {255, 255, 255},
}};

std::array<std::uint8_t, CellCount> characters;
std::array<std::uint8_t, CellCount> attributes;
std::uint8_t attribute = 15;
ConsoleRect textWindow{0, 0, ConsoleColumns - 1, ConsoleRows - 1};  // 0-based here
int cursorX = 0, cursorY = 0;
VideoSettings settings;
ConsoleCellFont fontSpec;
std::string title;
bool created = false;
bool brailleToOpen = false;  // the window is open, the braille display not yet
int lastBrailleRow = 0;  // the row the display shows (or would show, before it opens)
bool focused = false;
bool caretShown = false;
int caretColumn = 0, caretRow = 0;  // absolute cell under the caret while it is shown
ConsoleExitHook exitHook = nullptr;
ConsoleEndRoutine endRoutine = nullptr;

int windowWidth() { return textWindow.right - textWindow.left + 1; }
int windowHeight() { return textWindow.bottom - textWindow.top + 1; }
std::size_t cellIndex(int absoluteColumn, int absoluteRow) {
  return static_cast<std::size_t>(absoluteRow) * ConsoleColumns + static_cast<std::size_t>(absoluteColumn);
}

ScreenRgb colourOf(int index) {
  const std::uint8_t entry = settings.colourMap[static_cast<std::size_t>(index & 0x0F)];
  return entry > 15 ? Palette[0] : Palette[entry];
}

// Absolute columns left .. right-1 of a screen row, one draw per run of equal attributes.
void drawCells(int row, int left, int right) {
  if (right <= left || !ScreenIsOpen()) return;
  int column = left;
  while (column < right) {
    const std::size_t start = cellIndex(column, row);
    const std::uint8_t runAttribute = attributes[start];
    int length = 1;
    while (column + length < right && attributes[start + static_cast<std::size_t>(length)] == runAttribute) ++length;
    ScreenDrawRun(column, row, &characters[start], length, colourOf(runAttribute & 0x0F),
                  colourOf(runAttribute >> 4));
    column += length;
  }
}

// The whole screen row (absolute) on the braille display, whatever the text window is.
void brailleRow(int row) {
  lastBrailleRow = row;
  if (!BrailleIsOn()) return;
  BrailleWrite(std::string_view(reinterpret_cast<const char*>(&characters[cellIndex(0, row)]), ConsoleColumns));
}

// Columns left .. right-1 of window row y; outside painting the row also goes to braille.
void drawRow(int y, int left, int right) {
  if (right <= left) return;
  brailleRow(textWindow.top + y);
  drawCells(textWindow.top + y, textWindow.left + left, textWindow.left + right);
}

void drawCaret() {
  if (!caretShown || !ScreenIsOpen()) return;
  const ScreenMetrics metrics = ScreenCellMetrics();
  caretColumn = textWindow.left + std::min(cursorX, windowWidth() - 1);
  caretRow = textWindow.top + cursorY;
  // Two pixels on the text base line of the cursor cell, in the cell's text colour.
  const int y = caretRow * metrics.cellHeight + std::clamp(metrics.ascent, 0, metrics.cellHeight - CaretHeight);
  ScreenFillPixels(caretColumn * metrics.cellWidth, y, metrics.cellWidth, CaretHeight,
                   colourOf(attributes[cellIndex(caretColumn, caretRow)] & 0x0F));
}

void paintAll() {
  if (!ScreenIsOpen()) return;
  // Painting covers the whole screen whatever the text window is.
  for (int row = 0; row < ConsoleRows; ++row) drawCells(row, 0, ConsoleColumns);
  ScreenForgetOverlays();
  drawCaret();
}

void fillCells(int row, int left, int right) {
  const std::size_t start = cellIndex(textWindow.left + left, textWindow.top + row);
  std::fill_n(&characters[start], right - left, Blank);
  std::fill_n(&attributes[start], right - left, attribute);
}

void scrollUp() {
  const std::size_t width = static_cast<std::size_t>(windowWidth());
  for (int row = textWindow.top; row < textWindow.bottom; ++row) {
    const std::size_t to = cellIndex(textWindow.left, row);
    const std::size_t from = cellIndex(textWindow.left, row + 1);
    std::copy_n(&characters[from], width, &characters[to]);
    std::copy_n(&attributes[from], width, &attributes[to]);
  }
  fillCells(windowHeight() - 1, 0, windowWidth());
  // Our window's pixels are our own, so moving them is always right, unless something that is
  // not in the planes lies over them: then everything is painted again.
  if (ScreenScrollUp(textWindow.left, textWindow.top, textWindow.right, textWindow.bottom)) {
    drawRow(windowHeight() - 1, 0, windowWidth());
  } else {
    paintAll();
  }
}

// Ends the cursor's row: draws its changed span and moves to the next row, scrolling at the end.
void newLine(int& left, int& right) {
  drawRow(cursorY, left, right);
  left = right = 0;
  if (++cursorY >= windowHeight()) {
    cursorY = windowHeight() - 1;
    scrollUp();
  }
}

std::string executableTitle() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return Cp1252FromUtf8(error ? std::string() : exe.string()).substr(0, 80);
}

void closeWindow() {
  if (!created) return;
  if (caretShown) ConsoleShowCaret(false);
  ConsoleKeyboardFinish();
  ConsoleToneStop();
  BrailleClose();
  ScreenClose();
  created = false;
  brailleToOpen = false;
  lastBrailleRow = 0;
  focused = false;
  cursorX = cursorY = 0;
  textWindow = ConsoleRect{0, 0, ConsoleColumns - 1, ConsoleRows - 1};
  fontSpec = ConsoleCellFont{};
}

}  // namespace

void ConsolePrepare() {
  if (!created) ScreenStartDisplay();  // a failure is told when the window cannot open
}

void ConsoleOpen() {
  if (created) return;
  const ScreenSize work = ScreenWorkArea();
  settings = VideoSettingsRead(work.width, work.height, fontSpec);
  fontSpec = settings.font;
  attribute = settings.attribute;
  if (title.empty()) title = executableTitle();
  if (!ScreenOpen(title, ScreenFont{fontSpec.face, fontSpec.height, fontSpec.width, fontSpec.weight}, work,
                  ConsoleColumns, ConsoleRows, 16, 4, settings.startMaximized)) {
    // Without its window the program could neither show anything nor read a key.
    std::fprintf(stderr, "N\u00e3o foi poss\u00edvel abrir a janela: %s\n", ScreenOpenError().c_str());
    std::exit(1);
  }
  created = true;
  // The text window and the cursor are kept: they may be set before the first output.
  characters.fill(Blank);
  attributes.fill(attribute);
  paintAll();
  ScreenPresent();
  ConsoleSetBrailleKeyboard(settings.brailleKeyboardMode);
  brailleToOpen = true;  // once the first screen is shown: ConsoleOpenRest
}

void ConsoleOpenRest() {
  if (!brailleToOpen) return;
  brailleToOpen = false;
  ScreenFlush();  // the first screen is on view while the braille daemon answers
  if (!BrailleOpen()) return;
  BrailleKeysOn(true);
  brailleRow(lastBrailleRow);  // what a display open from the start would show now
}

void ConsoleWriteText(const char* bytes, std::size_t count) {
  ConsoleOpen();
  int left = cursorX, right = cursorX;
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    switch (byte) {
      case 7:
        SoundPlayerBeep();
        break;
      case 8:
        if (cursorX > 0) {
          --cursorX;
          const std::size_t cell = cellIndex(textWindow.left + cursorX, textWindow.top + cursorY);
          characters[cell] = Blank;
          attributes[cell] = attribute;
          left = std::min(left, cursorX);
        }
        break;
      case 10:
        newLine(left, right);
        cursorX = 0;
        break;
      case 13:
        cursorX = 0;
        break;
      default:
        if (byte < 32) break;
        if (cursorX >= windowWidth()) {
          cursorX = 0;
          newLine(left, right);
        }
        {
          const std::size_t cell = cellIndex(textWindow.left + cursorX, textWindow.top + cursorY);
          characters[cell] = byte;
          attributes[cell] = attribute;
        }
        // The span also reaches left: after a carriage return the row is written over from 0.
        left = std::min(left, cursorX);
        ++cursorX;
        right = std::max(right, cursorX);
        break;
    }
  }
  drawRow(cursorY, left, right);
  ScreenPresent();
}

void ConsoleWrite(std::string_view text) {
  ConsoleWriteText(text.data(), text.size());
  ConsoleKeyPressed();
}

void ConsoleWriteLn(std::string_view text) {
  ConsoleWriteText(text.data(), text.size());
  ConsoleWriteText("\r\n", 2);
  ConsoleKeyPressed();
}

void ConsoleGotoXY(int column, int row) {
  cursorX = std::clamp(column, 1, windowWidth()) - 1;
  cursorY = std::clamp(row, 1, windowHeight()) - 1;
  brailleRow(textWindow.top + cursorY);
}

int ConsoleWhereX() { return cursorX + 1; }
int ConsoleWhereY() { return cursorY + 1; }

void ConsoleClearScreen() {
  ConsoleOpen();
  for (int row = 0; row < windowHeight(); ++row) fillCells(row, 0, windowWidth());
  cursorX = cursorY = 0;
  paintAll();
  ScreenPresent();
}

void ConsoleClearToEol() {
  ConsoleOpen();
  if (cursorX >= windowWidth()) return;
  fillCells(cursorY, cursorX, windowWidth());
  drawRow(cursorY, cursorX, windowWidth());
  ScreenPresent();
}

void ConsoleSetTextColor(int index) {
  ConsoleOpen();
  if (settings.coloursEnabled) attribute = static_cast<std::uint8_t>((attribute & 0xF0) | (index & 0x0F));
}

void ConsoleSetBackColor(int index) {
  ConsoleOpen();
  if (settings.coloursEnabled) attribute = static_cast<std::uint8_t>((attribute & 0x0F) | ((index * 16) & 0xF0));
}

std::uint8_t ConsoleTextAttr() { return attribute; }
void ConsoleSetTextAttr(std::uint8_t value) { attribute = value; }

void ConsoleSetWindow(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, ConsoleColumns);
  right = std::clamp(right, left, ConsoleColumns);
  top = std::clamp(top, 1, ConsoleRows);
  bottom = std::clamp(bottom, top, ConsoleRows);
  textWindow = ConsoleRect{left - 1, top - 1, right - 1, bottom - 1};
  cursorX = cursorY = 0;
}

ConsoleRect ConsoleGetWindow() {
  return ConsoleRect{textWindow.left + 1, textWindow.top + 1, textWindow.right + 1, textWindow.bottom + 1};
}

std::uint8_t ConsoleCharAt(int column, int row) {
  const int x = textWindow.left + column - 1, y = textWindow.top + row - 1;
  if (x < 0 || x >= ConsoleColumns || y < 0 || y >= ConsoleRows) return Blank;
  return characters[cellIndex(x, y)];
}

std::uint8_t ConsoleAttrAt(int column, int row) {
  const int x = textWindow.left + column - 1, y = textWindow.top + row - 1;
  if (x < 0 || x >= ConsoleColumns || y < 0 || y >= ConsoleRows) return attribute;
  return attributes[cellIndex(x, y)];
}

void ConsolePutCell(int column, int row, std::uint8_t character, std::uint8_t cellAttribute) {
  ConsoleOpen();
  const int x = textWindow.left + column - 1, y = textWindow.top + row - 1;
  if (x < 0 || x >= ConsoleColumns || y < 0 || y >= ConsoleRows) return;
  characters[cellIndex(x, y)] = character;
  attributes[cellIndex(x, y)] = cellAttribute;
  drawRow(row - 1, column - 1, column);
  ScreenPresent();
}

void ConsoleSetTitle(std::string_view text) {
  while (!text.empty() && static_cast<std::uint8_t>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<std::uint8_t>(text.back()) <= ' ') text.remove_suffix(1);
  std::string shown = text.size() > TitleLength ? std::string(text.substr(0, TitleLength)) + "..." : std::string(text);
  if (shown == title) return;  // the menus set it again on every pass
  title = std::move(shown);
  ScreenSetTitle(title);
}

std::string ConsoleTitle() { return title; }

void ConsoleCopyText(std::string_view text) {
  ClipboardSetText(text.substr(0, text.find('\0')));
}

std::string ConsolePasteText(std::size_t capacity) {
  std::string text;
  if (capacity == 0 || !ClipboardGetText(text)) return {};
  text = text.substr(0, text.find('\0'));
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

bool ConsoleHasFocus() { return focused; }
int ConsolePixelWidth() { return ScreenPixelWidth(); }

void ConsoleDrawPicture(const std::uint8_t* rgb, int width, int height, int x, int y) {
  ConsoleOpen();
  ScreenDrawPicture(rgb, width, height, x, y);
  ScreenPresent();
}

void ConsoleDrawMagnified(int row, int cell, std::string_view text, int factor, std::uint8_t cellAttribute) {
  ConsoleOpen();
  if (factor < 1) return;
  const ScreenMetrics metrics = ScreenCellMetrics();
  ScreenDrawScaledText(cell * metrics.cellWidth * factor, (row - 1) * metrics.cellHeight, factor, text,
                       colourOf(cellAttribute & 0x0F), colourOf(cellAttribute >> 4));
  ScreenPresent();
}

void ConsoleRepaint() {
  if (!created) return;
  paintAll();
  ScreenPresent();
}

ConsoleCellFont ConsoleFont() { return created ? fontSpec : ConsoleCellFont{}; }
int ConsoleCellWidth() { return ScreenCellMetrics().cellWidth; }
int ConsoleCellHeight() { return ScreenCellMetrics().cellHeight; }

void ConsoleShowCaret(bool shown) {
  if (shown == caretShown) return;
  caretShown = shown;
  if (!created) return;
  if (shown) {
    drawCaret();
  } else {
    drawCells(caretRow, caretColumn, caretColumn + 1);
  }
  ScreenPresent();
}

void ConsoleSetFocused(bool isFocused) { focused = isFocused; }

void ConsoleClose() {
  // Taken before it runs: an end asked for again while it pumps the window's messages exits.
  if (ConsoleEndRoutine routine = std::exchange(endRoutine, nullptr)) routine();
  closeWindow();
  if (exitHook != nullptr) exitHook(0);
  std::exit(0);
}

void ConsoleSetExitHook(ConsoleExitHook hook) { exitHook = hook; }

void ConsoleSetEndRoutine(ConsoleEndRoutine routine) { endRoutine = routine; }
