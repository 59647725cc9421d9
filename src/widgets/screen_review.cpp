/*
 * Runs a modal loop in which keys move a review position over the whole screen and have the text
 * there spoken. ScreenReview switches to a full-screen window, then alternates between showing the
 * current row in the magnifier and letting act carry out one key. Handlers change the shared row
 * and column freely, even out of range, and clampPosition corrects them before the next round.
 * Speech goes through readSpan, which stops when a key is waiting; that key stays unread for act
 * to take as the next command. Leaving puts the window and the cursor back.
 */
#include "widgets/screen_review.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/magnifier.h"
#include "console/window.h"
#include "speech/speech.h"
#include "widgets/widget_text.h"

namespace {

constexpr int lastColumn = ConsoleColumns;  // 80; the review column may stand on 81
constexpr int lastRow = ConsoleRows;

// Review position in screen coordinates. Between keys row is 1 to lastRow and column 1 to
// lastColumn + 1; while a key is handled either may lie outside.
int row = 1, column = 1;
std::string searchText;  // kept from one search, and one review, to the next

// Accented letters that count as word characters besides A-Z, a-z and the digits.
constexpr std::string_view accentedLetters =
    "\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF1\xF3\xF4\xF5\xFA\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD1\xD3\xD4\xD5\xDA";
constexpr std::string_view regionSeparators = "!:?|";
constexpr std::string_view reviewConsonants = "BCDFGHJKLMNPQRSTVWXYZ";

// Cells outside the screen read as blanks, so callers may pass column 81 or an uncorrected
// position.
char charAt(int c, int r) {
  if (r < 1 || r > lastRow || c < 1 || c > lastColumn) return ' ';
  return static_cast<char>(ConsoleCharAt(c, r));
}

std::uint8_t attrAt(int c, int r) {
  if (r < 1 || r > lastRow || c < 1 || c > lastColumn) return 0;
  return ConsoleAttrAt(c, r);
}

bool isWordChar(char c) {
  return WidgetIsAsciiLetter(c) || WidgetIsDigit(c) || accentedLetters.find(c) != std::string_view::npos;
}
bool isSeparator(char c) {
  // Plain char may be signed, which would make the bytes from 176 negative and the range test
  // fail.
  const auto byte = static_cast<unsigned char>(c);
  return regionSeparators.find(c) != std::string_view::npos || (byte >= 176 && byte <= 223);
}

std::string rowText(int r) {
  std::string text;
  for (int c = 1; c <= lastColumn; ++c) text.push_back(charAt(c, r));
  return text;
}

// Column just after the last non-blank: text ending in column 3 has index 2 and gives 4. A blank
// row gives 1, a full one 81.
int endOfRow(int r) {
  const auto last = rowText(r).find_last_not_of(' ');
  return last == std::string::npos ? 1 : static_cast<int>(last) + 2;
}

bool keyWaiting() { return ConsoleKeyPressed(); }

void showRowMagnified(int r, int c) {
  const std::string text = rowText(r);
  // A blank row yields npos, which min turns into the row's length, so substr gets a valid start
  // and returns nothing.
  const auto leading = std::min(text.find_first_not_of(' '), text.size());
  // The position counts from the first character shown: with 4 leading blanks, column 6 becomes 2.
  // Columns within those blanks become 1.
  const int position = c > static_cast<int>(leading) ? c - static_cast<int>(leading) : 1;
  MagnifierShow(std::string_view(text).substr(leading), position);
}

// Reads the word at or after the review column (not beyond `limit`) and moves past it.
// Returns false when only blanks were left.
bool readWord(int limit) {
  while (column <= limit && charAt(column, row) == ' ') ++column;
  if (column > limit) return false;
  const int first = column;
  std::string piece(1, charAt(column, row));
  // The first character is consumed whatever it is, so a true result means column has moved and
  // the loop in readSpan ends.
  ++column;
  if (isWordChar(piece[0])) {
    while (column <= limit && isWordChar(charAt(column, row))) {
      ConsoleGotoXY(column, row);
      piece.push_back(charAt(column, row));
      ++column;
    }
  } else {
    // A run of one sign (a line of dashes) is read as at most three of them.
    while (column <= limit && charAt(column, row) == piece[0]) ++column;
    // Forty dashes from column 10 leave column at 50, and min(40, 3) keeps three of them for
    // speech.
    piece.assign(static_cast<std::size_t>(std::min(column - first, 3)), piece[0]);
  }
  ConsoleGotoXY(std::min(column, lastColumn), row);
  if (WidgetOnlyConsonants(piece, reviewConsonants))
    SpeakSpelled(piece);
  else
    SpeakText(piece);
  return true;
}

// Reads from (r1, c1) to (r2, c2), leaving the review position where the reading ended.
void readSpan(int r1, int c1, int r2, int c2) {
  // An empty span, such as the part of the row before column 1, where c2 is 0.
  if (r1 == r2 && c2 < c1) {
    SpeechBeep();
    return;
  }
  for (int r = r1; r <= r2; ++r) {
    row = r;
    column = r == r1 ? c1 : 1;
    showRowMagnified(row, column);
    const int limit = std::min(row == r2 ? c2 : lastColumn, lastColumn);
    // With the engine the rest of the row is spoken as one text; otherwise it goes word by word,
    // with a look at the keyboard before each word.
    if (SpeechEngineStarted()) {
      std::string piece;
      for (int c = column; c <= limit; ++c) piece.push_back(charAt(c, row));
      SpeakText(piece);
      column = limit + 1;
    } else {
      while (!keyWaiting() && readWord(limit)) {
      }
    }
    // An interrupted reading keeps the row and column reached so far and skips the move to the end
    // of the text below.
    if (keyWaiting()) return;
    if (r < r2) SpeechClick();
  }
  // A span read to the screen edge leaves column at 81; this brings it back to just after the
  // row's last non-blank.
  if (c2 >= lastColumn) column = endOfRow(row);
}

// Restores the review position even when a key cuts the reading short. The console cursor may have
// moved, and the main loop sets it again.
void readSpanKeepingPosition(int r1, int c1, int r2, int c2) {
  const int savedRow = row, savedColumn = column;
  readSpan(r1, c1, r2, c2);
  row = savedRow;
  column = savedColumn;
}

void readRow() { readSpanKeepingPosition(row, 1, row, lastColumn); }

// The coloured region around the review column: cells of its attribute without separators.
std::pair<int, int> region() {
  const int c = std::min(column, lastColumn);
  if (isSeparator(charAt(c, row))) return {c, c};
  const std::uint8_t attribute = attrAt(c, row);
  const auto inside = [&](int x) { return attrAt(x, row) == attribute && !isSeparator(charAt(x, row)); };
  int start = c, end = c;
  while (start > 1 && inside(start - 1)) --start;
  while (end < lastColumn && inside(end + 1)) ++end;
  return {start, end};
}

// Words here are delimited by blanks alone, unlike in readWord, so punctuation stays with its
// word.
void nextWord() {
  while (column <= lastColumn && charAt(column, row) != ' ') ++column;
  while (column <= lastColumn && charAt(column, row) == ' ') ++column;
  if (column > lastColumn) {
    SpeechBeep();
    column = endOfRow(row);
  } else {
    SpeechClick();
  }
}

void previousWord() {
  // Starting one cell to the left makes a second press leave the word whose first letter is
  // current. With " ab cd" and column 5, p stops at 1 and column becomes 2.
  int p = column - 1;
  while (p >= 1 && charAt(p, row) == ' ') --p;
  while (p >= 1 && charAt(p, row) != ' ') --p;
  if (p < 1) {
    column = 1;
    SpeechBeep();
  } else {
    column = p + 1;
    SpeechClick();
  }
}

void search() {
  if (searchText.empty()) {
    SpeechBeep();
    SpeechBeep();
    return;
  }
  for (int r = row; r <= lastRow; ++r) {
    const std::string text = rowText(r);
    // A 1-based column used as a 0-based index points one cell further on, so repeating the search
    // passes the current hit: from column 5 it starts at column 6.
    const std::size_t from = r == row ? static_cast<std::size_t>(std::min(column, lastColumn)) : 0;
    const auto found = text.find(searchText, from);
    if (found != std::string::npos) {
      row = r;
      column = static_cast<int>(found) + 1;
      SpeechClick();
      return;
    }
  }
  SpeechBeep();
  SpeechBeep();
}

void askSearch() {
  SpeakText("Qual texto");
  searchText.clear();
  for (;;) {
    const std::uint8_t key = ConsoleReadKey();
    SpeechStop();
    if (key == 0) {
      ConsoleReadKey();  // extended keys take no part in the text
      continue;
    }
    // Esc skips the search, but the characters typed so far stay in searchText for the next one.
    if (key == 27) return;
    if (key == 13) break;
    if (key == 8) {
      if (!searchText.empty()) {
        const char removed = searchText.back();
        searchText.pop_back();
        PlaySoundKey("_DEL");
        SpeakChar(static_cast<std::uint8_t>(removed));
      }
      continue;
    }
    searchText.push_back(static_cast<char>(key));
    SpeakChar(key);
  }
  search();
}

void goTo() {
  SpeakText("Entre linha e coluna");
  int digits[4] = {};
  for (int& digit : digits) {
    const std::uint8_t key = ConsoleReadKey();
    SpeechStop();
    // Takes the second byte of an extended key, which would otherwise be read as the next command.
    // The zero then fails the digit test.
    if (key == 0) ConsoleReadKey();
    if (key < '0' || key > '9') {
      SpeechBeep();
      SpeechBeep();
      return;
    }
    SpeakChar(key);
    digit = key - '0';
  }
  // The digits 0 5 1 2 give row 5, column 12. Nothing changes until all four are in, and values
  // off the screen are corrected by clampPosition.
  row = digits[0] * 10 + digits[1];
  column = digits[2] * 10 + digits[3];
}

void copyScreen() {
  std::string screen;
  screen.reserve(static_cast<std::size_t>(lastRow * (lastColumn + 2)));
  for (int r = 1; r <= lastRow; ++r) {
    // Control bytes become blanks, so the line ends added here are the sole ones and the text has
    // one line per screen row.
    screen += WidgetDisplayText(rowText(r));
    screen += "\r\n";
  }
  ConsoleCopyText(screen);
}

void invalidKey() {
  SpeechBeep();
  SpeechClick();
  SpeechBeep();
}

char upper(std::uint8_t key) { return static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key); }

// The second key of a command I, T, L (as T) or F with C, L or T.
void twoLetterCommand(char first) {
  std::uint8_t key = ConsoleReadKey();
  SpeechStop();
  if (key == 0) {
    ConsoleReadKey();
    invalidKey();
    return;
  }
  const char second = upper(key);
  if (first == 'L') first = 'T';
  const auto [regionStart, regionEnd] = region();
  // Column may be 81, which has no cell; spans that start or end at the position use 80 instead.
  const int c = std::min(column, lastColumn);
  // The three commands ending in T move the review position to where reading stopped; those ending
  // in L or C leave it alone.
  if (first == 'I' && second == 'T') readSpan(1, 1, row, column - 1);
  else if (first == 'I' && second == 'L') readSpanKeepingPosition(row, 1, row, column - 1);
  else if (first == 'I' && second == 'C') readSpanKeepingPosition(row, regionStart, row, c);
  else if (first == 'T' && second == 'T') readSpan(1, 1, lastRow, lastColumn);
  else if (first == 'T' && second == 'L') readRow();
  else if (first == 'T' && second == 'C') readSpanKeepingPosition(row, regionStart, row, regionEnd);
  else if (first == 'F' && second == 'T') readSpan(row, c, lastRow, lastColumn);
  else if (first == 'F' && second == 'L') readSpanKeepingPosition(row, c, row, lastColumn);
  else if (first == 'F' && second == 'C') readSpanKeepingPosition(row, c, row, regionEnd);
  else invalidKey();
}

// Step 1 from the top finds the highest row with an unaccented letter, step -1 from the bottom the
// lowest; 0 means there is none.
int firstRowWithLetter(int from, int step) {
  for (int r = from; r >= 1 && r <= lastRow; r += step) {
    const std::string text = rowText(r);
    if (std::any_of(text.begin(), text.end(), WidgetIsAsciiLetter)) return r;
  }
  return 0;
}

void extendedKey(std::uint8_t code) {
  switch (code) {
    case 77:  // Right
      // Right speaks the character being left, while Left speaks the one it arrives at. Running
      // off either end is left to clampPosition, which beeps.
      SpeakChar(static_cast<std::uint8_t>(charAt(column, row)));
      ++column;
      break;
    case 75:  // Left
      if (column > 1) SpeakChar(static_cast<std::uint8_t>(charAt(column - 1, row)));
      --column;
      break;
    case 71: column = 1; break;
    case 79: column = endOfRow(row); break;
    case 80:  // Down
      if (row >= lastRow) {
        SpeechBeep();
        break;
      }
      ++row;
      column = 1;
      SpeechClick();
      readRow();
      break;
    case 72:  // Up
      if (row <= 1) {
        SpeechBeep();
        break;
      }
      --row;
      column = 1;
      readRow();
      break;
    case 73:  // Page Up
    case 81:  // Page Down
      row = code == 73 ? 1 : lastRow;
      column = 1;
      readRow();
      break;
    case 132: case 118: {  // Ctrl+Page Up, Ctrl+Page Down
      const bool first = code == 132;
      const int r = firstRowWithLetter(first ? 1 : lastRow, first ? 1 : -1);
      if (r == 0) {
        SpeechBeep();
        break;
      }
      const std::string text = rowText(r);
      // The row is known to hold a letter, so neither search fails. Backwards, rend minus the
      // iterator is the 1-based place, and 1 comes off to match the forward index.
      const auto letter = first ? std::find_if(text.begin(), text.end(), WidgetIsAsciiLetter) - text.begin()
                                : text.rend() - std::find_if(text.rbegin(), text.rend(), WidgetIsAsciiLetter) - 1;
      row = r;
      column = static_cast<int>(letter) + 1;
      readRow();
      break;
    }
    case 116: nextWord(); break;
    case 115: previousWord(); break;
    case 59:  // F1
      if (SpeechEngineStarted() && keyWaiting()) break;
      if (column >= lastColumn || !readWord(lastColumn)) {
        SpeechClick();
        column = endOfRow(row);
      }
      break;
    case 15: {  // Shift+Tab
      // One step back to the separator and one over it: a region starting at column 6 leads to 4,
      // the last cell of the region before.
      column = region().first - 2;
      SpeechClick();
      break;
    }
    case 94: {  // Ctrl+F1
      const auto [start, end] = region();
      readSpanKeepingPosition(row, start, row, end);
      break;
    }
    case 63: askSearch(); break;
    case 98: search(); break;
    case 64: goTo(); break;
    default: invalidKey(); break;
  }
}

void nextRegion() {
  // Skips the separator: a region ending at column 4 leads to 6.
  column = region().second + 2;
  if (column > lastColumn) column = endOfRow(row);
  SpeechClick();
}

// Acts on one key; false for Esc.
bool act() {
  const std::uint8_t key = ConsoleReadKey();
  const bool shift = ConsoleKeyModifiers().shift;
  SpeechStop();
  if (key == 0) {
    extendedKey(ConsoleReadKey());
    return true;
  }
  switch (key) {
    case 27: return false;
    case 8:
      if (column > 1) SpeakChar(static_cast<std::uint8_t>(charAt(column - 1, row)));
      --column;
      break;
    case 13:
      ++row;
      column = 1;
      SpeechClick();
      break;
    case ' ': readRow(); break;
    case 9:
      if (shift)
        extendedKey(15);
      else
        nextRegion();
      break;
    case 11: case 12: SpeakText(std::to_string(row) + " " + std::to_string(column)); break;
    case 3: copyScreen(); break;
    default: {
      const char first = upper(key);
      if (first == 'I' || first == 'T' || first == 'L' || first == 'F')
        twoLetterCommand(first);
      else
        invalidKey();
    }
  }
  return true;
}

void clampPosition() {
  // Too low a value becomes low, too high a value becomes to, which for columns is below high: 82
  // goes to 80, though 81 is accepted.
  const auto correct = [](int& value, int low, int high, int to) {
    if (value < low || value > high) {
      value = value < low ? low : to;
      SpeechBeep();
    }
  };
  correct(column, 1, lastColumn + 1, lastColumn);
  correct(row, 1, lastRow, lastRow);
}

}  // namespace

void ScreenReview() {
  // The review covers the whole screen, whatever text window is active.
  const ConsoleRect window = ConsoleGetWindow();
  const int cursorColumn = ConsoleWhereX(), cursorRow = ConsoleWhereY();
  ConsoleSetWindow(1, 1, ConsoleColumns, ConsoleRows);
  SpeechBeep();
  // Turns the window-relative cursor into screen coordinates: a window starting at column 11 with
  // the cursor at 5 gives 15.
  column = window.left - 1 + cursorColumn;
  row = window.top - 1 + cursorRow;
  do {
    ConsoleGotoXY(std::min(column, lastColumn), row);
    showRowMagnified(row, column);
  } while (act() && (clampPosition(), true));
  SpeechBeep();
  SpeechBeep();
  MagnifierHide();
  ConsoleSetWindow(window.left, window.top, window.right, window.bottom);
  // Must follow the window's return, since the saved cursor position is relative to that window.
  ConsoleGotoXY(cursorColumn, cursorRow);
}
