/*
 * Lists a folder's matching files, lets the user walk through them by ear and answers the one
 * picked. FileChooser enters the folder, fills and sorts the list, fixes the rectangle and saves
 * the screen under it. runKeys then repeats announce, one key and showCurrent until Enter, Esc or
 * Tab, and chosenName turns that key and the current entry into the result. The functions share
 * the list, rectangle and position through file-level variables, so one call must end before
 * another starts.
 */
#include "texttools/file_chooser.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/keyboard.h"
#include "console/magnifier.h"
#include "console/window.h"
#include "platform/paths.h"
#include "speech/speech.h"
#include "texttools/file_list.h"
#include "widgets/screen_area.h"
#include "widgets/widget_text.h"

namespace {

constexpr int ListBackground = 6;
constexpr int NameColour = 15;
constexpr int DirectoryColour = 3;
constexpr int MarkedColour = 2;
constexpr int CurrentColour = 14;
constexpr int PageStep = 10;

enum Extended : std::uint8_t {
  F5 = 63, HomeKey = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, EndKey = 79, Down = 80,
  PageDown = 81, CtrlF5 = 98, CtrlEnd = 117, CtrlPageDown = 118, CtrlHome = 119, CtrlPageUp = 132
};
constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Escape = 27;

// The list and window of one call.
std::vector<FileEntry> entries;
int left = 1, top = 1, right = 1, bottom = 1;
int first = 0;    // first visible entry
int current = 0;  // -1 before the first entry, count after the last
std::string prefix;

// Kept between searches and calls.
std::string searchText;

int count() { return static_cast<int>(entries.size()); }
int rows() { return bottom - top + 1; }
bool inList(int index) { return index >= 0 && index < count(); }
FileEntry& entry(int index) { return entries[static_cast<std::size_t>(index)]; }

// Entry first lies on row top: with top 5 and first 10, entry 12 is on row 7. An index off the
// list but inside the rectangle paints a blank row, which clears what was there. The current
// colour wins over the marked one, and that over the directory's.
void drawRow(int index, bool highlighted) {
  const int row = top + index - first;
  if (row < top || row > bottom) return;
  const auto width = static_cast<std::size_t>(right - left + 1);
  std::string shown;
  int colour = NameColour;
  if (inList(index)) {
    shown = prefix + WidgetDisplayText(entry(index).entry.name);
    if (entry(index).entry.directory) colour = DirectoryColour;
    if (entry(index).marked) colour = MarkedColour;
    if (highlighted) colour = CurrentColour;
  }
  shown.resize(width, ' ');
  ConsoleSetBackColor(ListBackground);
  ConsoleSetTextColor(colour);
  ConsoleGotoXY(left, row);
  ConsoleWriteText(shown.data(), shown.size());
}

void drawAll() {
  for (int index = first; index < first + rows(); ++index) drawRow(index, index == current);
}

// Scrolls just enough to show the current entry; redraws when the view moved.
void showCurrent(int previous) {
  // The position may stand one step off either end of the list, so the view follows the nearest
  // real entry. With 5 rows, first 0 and target 7, first becomes 7 - 5 + 1 = 3 and entries 3 to 7
  // are shown.
  const int target = std::clamp(current, 0, std::max(count() - 1, 0));
  const int oldFirst = first;
  if (target < first) first = target;
  if (target >= first + rows()) first = target - rows() + 1;
  if (first != oldFirst) {
    drawAll();
    return;
  }
  // The current row comes second: when a key did not move the position, both calls paint the same
  // row, and the highlight must be what stays.
  drawRow(previous, false);
  drawRow(current, true);
}

// Says where the chooser stands: the entry's name (spelled with Left and Right), or the tone
// and the empty large print outside the list.
void announce(std::uint8_t spelledBy) {
  if (!inList(current)) {
    SpeechBeep();
    MagnifierShow("", 1);
    ConsoleGotoXY(right, bottom);
    return;
  }
  const DirectoryEntry& e = entry(current).entry;
  const int row = top + current - first;
  MagnifierShow(e.name, 1);
  ConsoleGotoXY(left, row);
  // This system has no short names: the short name is the long one.
  if (spelledBy == Left || spelledBy == Right) {
    SpeakSpelled(e.name);
    return;
  }
  if (entry(current).marked) SpeechBeep();
  SpeakText(e.name);
}

// Clips the range to the list, so callers can pass a current of -1 or count() as it is.
void setMarks(int from, int to, bool marked) {
  for (int i = std::max(from, 0); i <= std::min(to, count() - 1); ++i) entry(i).marked = marked;
}

// Reads the search text key by key; false when the search is abandoned.
bool readSearchText() {
  PlaySoundKey("_BUSCAR");
  std::string typed;
  for (;;) {
    const std::uint8_t key = ConsoleReadKey();
    SpeechStop();
    if (key == 0) {
      ConsoleReadKey();
      SpeechBeep();
      continue;
    }
    if (key == Enter) break;
    if (key == Escape) {
      searchText.clear();
      SpeechBeep();
      SpeechBeep();
      return false;
    }
    if (key == Backspace) {
      if (typed.empty()) {
        SpeechBeep();
        continue;
      }
      PlaySoundKey("_DEL");
      SpeakChar(static_cast<std::uint8_t>(typed.back()));
      typed.pop_back();
      continue;
    }
    if (key >= 32) {
      SpeakChar(key);
      typed += static_cast<char>(key);
    }
  }
  // Enter on no text empties the stored search and answers false, so a later Ctrl+F5 does nothing
  // until a text is given.
  searchText = typed;
  return !searchText.empty();
}

void search(bool contains) {
  if (searchText.empty()) return;
  const std::string wanted = FoldName(searchText);
  // Starts after the current entry, so repeating a search moves on to the next match: from entry 4
  // it looks at 5 onwards, from -1 at 0. It does not wrap round, and without a match the position
  // stays.
  for (int i = std::max(current + 1, 0); i < count(); ++i) {
    const std::string name = FoldName(entry(i).entry.name);
    const std::size_t at = name.find(wanted);
    if (contains ? at != std::string::npos : at == 0) {
      current = i;
      PlaySoundKey("_ACHEI");
      return;
    }
  }
  PlaySoundKey("_NAOACH");
}

// Acts on an extended key (Left and Right only change what the announcement says).
void extendedKey(std::uint8_t code, bool shift) {
  switch (code) {
    case Up:
      if (shift && inList(current)) {
        if (entry(current).marked) SpeechClick();
        entry(current).marked = false;
      }
      if (current >= 0) --current;
      break;
    case Down:
      if (shift && inList(current)) {
        if (!entry(current).marked) SpeechBeep();
        entry(current).marked = true;
      }
      if (current < count()) ++current;
      // Marks the entry arrived at as well as the one left: Shift+Down on entry 3 marks 3 and 4,
      // while Shift+Up unmarks just the one it leaves.
      if (shift && inList(current)) entry(current).marked = true;
      break;
    case PageUp: current = std::max(current - PageStep, -1); break;
    case PageDown: current = std::min(current + PageStep, count()); break;
    case HomeKey: case CtrlPageUp:
      // The range runs to the old position, so it must be handled before current changes. The full
      // redraw follows because showCurrent repaints just two rows when the view has not scrolled.
      if (shift) setMarks(0, current, false), SpeechBeep();
      current = 0;
      if (shift) drawAll();
      break;
    case CtrlHome:
      if (shift) setMarks(0, current, true), SpeechBeep();
      current = 0;
      if (shift) drawAll();
      break;
    case EndKey: case CtrlPageDown:
      if (shift) setMarks(current, count() - 1, true), SpeechBeep();
      current = count() - 1;
      if (shift) drawAll();
      break;
    case CtrlEnd:
      if (shift) setMarks(current, count() - 1, false), SpeechBeep();
      current = count() - 1;
      if (shift) drawAll();
      break;
    case F5:
      if (readSearchText()) search(shift);
      break;
    case CtrlF5: search(shift); break;
    default: break;
  }
}

// Runs the key loop; answers the key that ended it.
std::uint8_t runKeys() {
  std::uint8_t spelledBy = 0;
  for (;;) {
    announce(spelledBy);
    spelledBy = 0;
    while (SpeechBusy()) ConsoleWaitMessage();
    const std::uint8_t key = ConsoleReadKey();
    const bool shift = ConsoleKeyModifiers().shift;
    SpeechStop();
    // Kept before the key acts, because showCurrent needs the old position to take the highlight
    // off its row.
    const int previous = current;
    if (key == 0) {
      const std::uint8_t code = ConsoleReadKey();
      if (code == Left || code == Right) spelledBy = code;
      extendedKey(code, shift);
    } else if (key == Enter || key == Escape || key == Tab) {
      return key;
    } else if (inList(current)) {
      switch (key) {
        case ' ': entry(current).marked = !entry(current).marked; break;
        case '+': entry(current).marked = true; break;
        case '-': entry(current).marked = false; break;
        case '*': setMarks(0, count() - 1, true), drawAll(); break;
        case '/': setMarks(0, count() - 1, false), drawAll(); break;
        default: break;
      }
    }
    showCurrent(previous);
  }
}

std::string chosenName(std::uint8_t key, const std::string& folder, bool elsewhere) {
  if (key == Tab) return std::string(FileChooserTab);
  if (key != Enter || !inList(current)) return {};
  const std::string& name = entry(current).entry.name;
  if (!elsewhere) return name;
  // A folder that already ends in a separator is used as it is, and others get a backslash: docs/
  // and a.txt give docs/a.txt, while docs gives docs\a.txt.
  const bool separated = folder.ends_with('\\') || folder.ends_with('/');
  return separated ? folder + name : folder + "\\" + name;
}

}  // namespace

std::string FileChooser(int windowLeft, int windowTop, int windowRight, int windowBottom,
                        std::string_view pattern, int attributeMask, int sortKind) {
  const std::string startFolder = CurrentDirectory();
  const ChooserPattern parsed = ParseChooserPattern(pattern);
  bool elsewhere = false;
  if (!parsed.folder.empty()) {
    if (!ChangeDirectory(parsed.folder)) return {};
    // Compares where the change of folder arrived, not the text of the pattern: a folder part that
    // leads to the current folder still gives a bare name.
    elsewhere = CurrentDirectory() != startFolder;
  }
  std::vector<DirectoryEntry> folder;
  ListDirectory(".", folder, ChooserNeedsDetails(attributeMask, sortKind));
  entries = SelectEntries(folder, parsed.names, attributeMask);
  if (entries.empty()) {
    ChangeDirectory(startFolder);
    return {};
  }
  SortEntries(entries, sortKind);

  const ConsoleRect window = ConsoleGetWindow();
  const int column = ConsoleWhereX(), row = ConsoleWhereY();
  const std::uint8_t colours = ConsoleTextAttr();
  // With the window opened to the whole screen, cursor positions match the rectangle's absolute
  // ones. The caller's window, cursor and colours have to be read before this.
  ConsoleSetWindow(1, 1, ConsoleColumns, ConsoleRows);
  left = std::clamp(windowLeft, 1, ConsoleColumns);
  top = std::clamp(windowTop, 1, ConsoleRows);
  // Clamped against the left and top already fixed, so the rectangle keeps at least one column and
  // one row even when the ends come reversed.
  right = std::clamp(windowRight, left, ConsoleColumns);
  bottom = std::clamp(windowBottom, top, ConsoleRows);
  // The bottom-right cell of the screen is never written.
  if (right == ConsoleColumns && bottom == ConsoleRows && right > left) right = ConsoleColumns - 1;
  prefix = rows() > 1 ? " " : "";
  first = 0;
  current = 0;
  const ScreenArea under = ScreenAreaSave(left, top, right, bottom);
  drawAll();

  const std::uint8_t key = runKeys();
  // Must run before the list is emptied, since it reads the current entry.
  std::string result = chosenName(key, parsed.folder, elsewhere);

  entries.clear();
  entries.shrink_to_fit();
  MagnifierHide();
  ScreenAreaRestore(under);
  // The window goes back before the cursor, whose saved column and row count from that window's
  // corner.
  ConsoleSetWindow(window.left, window.top, window.right, window.bottom);
  ConsoleGotoXY(column, row);
  ConsoleSetTextAttr(colours);
  ChangeDirectory(startFolder);
  return result;
}
