#include "widgets/line_editor.h"

#include <algorithm>
#include <string_view>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/magnifier.h"
#include "console/window.h"
#include "platform/scoped_switch.h"
#include "speech/speech.h"
#include "speech/spoken_numbers.h"
#include "widgets/screen_review.h"
#include "widgets/widget_text.h"

namespace {

bool clipboardKeysEnd = false;
int lastCursor = 1;

constexpr int selectionBackground = 8;
constexpr int keepEditing = -1;

// Characters stripped from both ends of the word handed to OpenLink.
constexpr std::string_view linkTrim = "\"(*-.<=>[_{";

// One editing call. Indexes are 1-based as the user counts them: the cursor runs from 1 to
// maxLength + 1, the text is exactly maxLength characters long (padded with blanks).
struct Field {
  std::string text;
  int column = 1, row = 1, maxLength = 0, width = 0;
  int cursor = 1, scroll = 1;
  std::string original;
  int selectionStart = 0, selectionEnd = 0;  // 0: no selection
  bool firstKey = true;
};

char at(const Field& f, int index) { return f.text[static_cast<std::size_t>(index - 1)]; }

int lastNonBlank(const Field& f) {
  const auto end = f.text.find_last_not_of(' ');
  return end == std::string::npos ? 0 : static_cast<int>(end) + 1;
}

std::string trimmedText(const Field& f) { return f.text.substr(0, static_cast<std::size_t>(lastNonBlank(f))); }

void padToLength(Field& f) { f.text.resize(static_cast<std::size_t>(f.maxLength), ' '); }

bool hasSelection(const Field& f) {
  return f.selectionStart > 0 && f.selectionEnd > 0 && f.selectionStart != f.selectionEnd;
}

void forgetSelection(Field& f) { f.selectionStart = f.selectionEnd = 0; }

// The ordered ends of the selection, the higher end kept within the text.
std::pair<int, int> selectionRange(const Field& f) {
  const int low = std::min(f.selectionStart, f.selectionEnd);
  const int high = std::min(std::max(f.selectionStart, f.selectionEnd), f.maxLength + 1);
  return {low, high};
}

void draw(const Field& f) {
  const std::string visible = WidgetDisplayText(
      std::string_view(f.text).substr(static_cast<std::size_t>(f.scroll - 1),
                                      static_cast<std::size_t>(f.width)));
  const std::uint8_t normal = ConsoleTextAttr();
  ConsoleGotoXY(f.column, f.row);
  if (hasSelection(f)) {
    // Write the visible part in up to three runs: before, inside and after the selection.
    auto [low, high] = selectionRange(f);
    const int first = std::clamp(low - f.scroll, 0, static_cast<int>(visible.size()));
    const int last = std::clamp(high - f.scroll, 0, static_cast<int>(visible.size()));
    ConsoleWriteText(visible.data(), static_cast<std::size_t>(first));
    ConsoleSetBackColor(selectionBackground);
    ConsoleWriteText(visible.data() + first, static_cast<std::size_t>(last - first));
    ConsoleSetTextAttr(normal);
    ConsoleWriteText(visible.data() + last, visible.size() - static_cast<std::size_t>(last));
  } else {
    ConsoleWriteText(visible.data(), visible.size());
  }
  if (visible.size() < static_cast<std::size_t>(ConsoleColumns)) ConsoleClearToEol();
  ConsoleGotoXY(f.column + f.cursor - f.scroll, f.row);
}

void deleteUnderCursor(Field& f, bool playDelete, bool redraw = true) {
  if (f.cursor > f.maxLength) {
    SpeechBeep();
    return;
  }
  const char removed = at(f, f.cursor);
  f.text.erase(static_cast<std::size_t>(f.cursor - 1), 1);
  f.text.push_back(' ');
  if (redraw) draw(f);
  if (playDelete) PlaySoundKey("_DEL");
  SpeakChar(static_cast<std::uint8_t>(removed));
}

// Ctrl+Right: onto the first character of the next word.
void nextWord(Field& f) {
  int p = f.cursor;
  if (p <= f.maxLength && at(f, p) != ' ') {
    if (WidgetIsDigit(at(f, p))) {
      while (p <= f.maxLength && WidgetIsDigit(at(f, p))) ++p;
    } else {
      ++p;
      while (p <= f.maxLength && WidgetIsWordLetter(at(f, p))) ++p;
    }
  }
  while (p <= f.maxLength && at(f, p) == ' ') ++p;
  if (p > f.maxLength) {
    f.cursor = lastNonBlank(f) + 1;
    SpeechBeep();
  } else {
    f.cursor = p;
    SpeechClick();
  }
}

// Ctrl+Left: onto the first character of the previous word. A sign that is neither digit nor
// letter counts as a word of its own, so repeated moves never stay in place.
void previousWord(Field& f) {
  int p = f.cursor - 1;
  while (p >= 1 && at(f, p) == ' ') --p;
  if (p >= 1) {
    if (WidgetIsDigit(at(f, p))) {
      while (p >= 1 && WidgetIsDigit(at(f, p))) --p;
    } else if (WidgetIsWordLetter(at(f, p))) {
      while (p >= 1 && WidgetIsWordLetter(at(f, p))) --p;
    } else {
      --p;
    }
  }
  if (p < 1) {
    f.cursor = 1;
    SpeechBeep();
  } else {
    f.cursor = p + 1;
    SpeechClick();
  }
}

// F1: the word at or after the cursor, spoken (or spelled when it cannot be pronounced).
void speakWord(Field& f) {
  int p = f.cursor;
  while (p <= f.maxLength && at(f, p) == ' ') ++p;
  if (p > f.maxLength) {
    SpeechBeep();
    return;
  }
  int q = p + 1;
  const char first = at(f, p);
  const auto piece = [&] { return std::string_view(f.text).substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(q - p)); };
  if (WidgetIsDigit(first) || first == '-') {
    while (q <= f.maxLength && WidgetIsDigit(at(f, q))) ++q;
    SpeakText(piece());
  } else if (WidgetIsWordLetter(first)) {
    while (q <= f.maxLength && WidgetIsWordLetter(at(f, q))) ++q;
    if (WidgetOnlyConsonants(piece()))
      SpeakSpelled(piece());
    else
      SpeakText(piece());
  } else {
    SpeakSpelled(piece());
  }
  f.cursor = q;
}

void openLinkAtCursor(const Field& f) {
  const int p = std::min(f.cursor, f.maxLength);
  int start = p, end = p;
  while (start > 1 && at(f, start - 1) != ' ') --start;
  while (end <= f.maxLength && at(f, end) != ' ') ++end;
  std::string_view word;
  if (p >= 1) word = std::string_view(f.text).substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start));
  while (!word.empty() && linkTrim.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
  while (!word.empty() && linkTrim.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
  if (word.empty())
    SpeechBeep();
  else
    OpenLink(word);
}

void copySelectionOrText(const Field& f) {
  if (hasSelection(f)) {
    auto [low, high] = selectionRange(f);
    ConsoleCopyText(std::string_view(f.text).substr(static_cast<std::size_t>(low - 1), static_cast<std::size_t>(high - low)));
  } else {
    ConsoleCopyText(trimmedText(f) + "\r\n");
  }
}

// The first-key rule: the first key typed into a pre-filled field replaces its content.
bool replacingFirstKey(const Field& f) { return f.firstKey && SpeechReplaceOnFirstKey(); }

void blankField(Field& f) { std::fill(f.text.begin(), f.text.end(), ' '); }

void paste(Field& f) {
  std::string pasted = ConsolePasteText(static_cast<std::size_t>(f.maxLength) + 1);
  pasted = WidgetSingleLine(pasted);
  if (replacingFirstKey(f)) {
    SpeechClick();
    SpeechClick();
    blankField(f);
  }
  int at = f.cursor;
  if (hasSelection(f)) {
    auto [low, high] = selectionRange(f);
    f.text.erase(static_cast<std::size_t>(low - 1), static_cast<std::size_t>(high - low));
    at = low;
  }
  at = std::min(at, f.maxLength + 1);
  f.text.insert(static_cast<std::size_t>(at - 1), pasted);
  padToLength(f);
  f.cursor = at;
  f.selectionStart = at;
  f.selectionEnd = std::min(at + static_cast<int>(pasted.size()), f.maxLength + 1);
}

void insert(Field& f, char c) {
  if (f.cursor > f.maxLength) {
    SpeechBeep();
    return;
  }
  f.text.insert(static_cast<std::size_t>(f.cursor - 1), 1, c);
  f.text.pop_back();
  if (SpeechEchoTyped()) SpeakChar(static_cast<std::uint8_t>(c));
  ++f.cursor;
}

void changeSpeechRate() {
  PlaySoundKey("_VELOC");
  std::uint8_t last = 0;
  do {
    last = ReadKeyEchoed();
  } while (ConsoleKeyPressed());
  if (last == 27 || last == 13) return;
  SpeechDone();
  SpeechInit(last - '0', SpeechSoundFolder());
}

// Ctrl+Backspace: the word before the cursor and the blanks after it disappear.
void deleteWordBefore(Field& f) {
  if (f.cursor > 1 && at(f, f.cursor - 1) != ' ') previousWord(f);
  nextWord(f);
  const int end = f.cursor;
  previousWord(f);
  const int count = end - f.cursor;
  for (int i = 0; i < count; ++i) deleteUnderCursor(f, i == 0, i == count - 1);
}

int extendedKey(Field& f, std::uint8_t code, const KeyModifiers& held) {
  switch (code) {
    case 75:  // Left
      if (f.cursor > 1) {
        --f.cursor;
        SpeakChar(static_cast<std::uint8_t>(at(f, f.cursor)));
      } else {
        SpeechBeep();
      }
      break;
    case 77:  // Right
      if (f.cursor > f.maxLength) {
        SpeechBeep();
      } else {
        const auto c = static_cast<std::uint8_t>(at(f, f.cursor));
        if (held.alt && WidgetIsAsciiLetter(static_cast<char>(c)))
          PlaySoundKey("_FON" + std::to_string(c));
        else
          SpeakChar(c);
        ++f.cursor;
      }
      break;
    case 71: f.cursor = 1; break;                    // Home
    case 79: f.cursor = lastNonBlank(f) + 1; break;  // End
    case 83:                                         // Delete
      if (hasSelection(f)) {
        auto [low, high] = selectionRange(f);
        f.cursor = low;
        PlaySoundKey("_DEL");
        for (int i = low; i < high; ++i) deleteUnderCursor(f, false, i == high - 1);
        f.selectionStart = f.selectionEnd = f.cursor;
      } else {
        deleteUnderCursor(f, true);
      }
      break;
    case 115: previousWord(f); break;  // Ctrl+Left
    case 116: nextWord(f); break;      // Ctrl+Right
    case 59:                           // F1
      if (held.alt) return 104;
      speakWord(f);
      break;
    case 94: SpeakText(trimmedText(f)); break;  // Ctrl+F1
    case 62:                                    // F4
      SpeechSetEchoTyped(!SpeechEchoTyped());
      PlaySoundKey(SpeechEchoTyped() ? "_FALACI" : "_FALDLG");
      break;
    case 97: changeSpeechRate(); break;  // Ctrl+F4
    case 66: SayTimeNow(); break;        // F8
    case 101: SayDateNow(); break;       // Ctrl+F8
    case 102:                            // Ctrl+F9
      if (!held.alt) return 102;
      ScreenReview();
      break;
    case 104: SpeakBattery(); break;        // Ctrl+F11
    case 70: openLinkAtCursor(f); break;    // F12
    case 254: paste(f); break;              // Shift+Insert
    case 255: copySelectionOrText(f); break;  // Ctrl+Insert
    default:
      if (code >= 120 && code <= 129) break;  // Alt+digits
      return code;
  }
  return keepEditing;
}

int characterKey(Field& f, std::uint8_t key) {
  switch (key) {
    case 8:  // Backspace
      if (f.cursor > 1) {
        --f.cursor;
        deleteUnderCursor(f, true);
      } else {
        SpeechBeep();
      }
      return keepEditing;
    case 127: deleteWordBefore(f); return keepEditing;
    case 2: case 9: case 10: case 13: case 27: return key;
    case 3:
      if (clipboardKeysEnd) return key;
      copySelectionOrText(f);
      return keepEditing;
    case 22:
      if (clipboardKeysEnd) return key;
      paste(f);
      return keepEditing;
    case 4:  // Ctrl+D
      std::fill(f.text.begin() + (f.cursor - 1), f.text.end(), ' ');
      PlaySoundKey("_APFCPO");
      return keepEditing;
    case 19:  // Ctrl+S
      f.text.erase(0, static_cast<std::size_t>(f.cursor - 1));
      padToLength(f);
      f.cursor = 1;
      PlaySoundKey("_APICPO");
      return keepEditing;
    case 25:  // Ctrl+Y
      blankField(f);
      PlaySoundKey("_CPOAPA");
      f.cursor = 1;
      return keepEditing;
    case 21:  // Ctrl+U
      f.text = f.original;
      f.cursor = 1;
      SpeechBeep();
      SpeechBeep();
      SpeechBeep();
      return keepEditing;
    case 11: SpeakText(std::to_string(f.cursor)); return keepEditing;  // Ctrl+K
    case 28: PlayDtmf(trimmedText(f)); return keepEditing;             // Ctrl+\ .
    case 222:
      while (SpeechBusy()) ConsoleWaitMessage();
      SpeakText(trimmedText(f));
      return keepEditing;
    case 223: return keepEditing;
    default: break;
  }
  if (replacingFirstKey(f) && f.text.find_first_not_of(' ', static_cast<std::size_t>(f.cursor - 1)) != std::string::npos) {
    SpeechClick();
    SpeechClick();
    if (key >= 32) blankField(f);
  }
  if (key >= 32) insert(f, static_cast<char>(key));
  return keepEditing;
}

int handleKey(Field& f) {
  std::uint8_t key = ConsoleReadKey();
  SpeechStopTwice();
  const KeyModifiers held = ConsoleKeyModifiers();
  if (key == 0) {
    const std::uint8_t code = ConsoleReadKey();
    if (code < 16 || code > 18) {
      SpeechStop();
      // Shift+Insert, Ctrl+Insert and Delete keep the selection they work on.
      const bool clipboardCode = code == 254 || code == 255;
      const bool selecting = held.shift && !clipboardCode;
      if (!selecting && !clipboardCode && code != 83) forgetSelection(f);
      if (selecting && f.selectionStart == 0) f.selectionStart = f.cursor;
      const int result = extendedKey(f, code, held);
      if (selecting) f.selectionEnd = f.cursor;
      return result;
    }
    key = ConsoleReadKey();  // AltGr+Q, W, E: the character they type follows
  }
  if (key != 3 && key != 22 && key != 222 && key != 223) forgetSelection(f);
  return characterKey(f, key);
}

}  // namespace

std::uint8_t FieldEdit(std::string& text, int column, int row, int maxLength, int displayWidth) {
  ConsoleOpen();
  const ConsoleRect window = ConsoleGetWindow();
  const int windowWidth = window.right - window.left + 1;
  const int windowHeight = window.bottom - window.top + 1;
  Field f;
  f.column = std::clamp(column, 1, windowWidth);
  f.row = std::clamp(row, 1, windowHeight);
  f.maxLength = std::clamp(maxLength, 0, FieldMaxLength);
  // The field never reaches past the text window, and on its last row it stops short of the
  // last column so that writing it never scrolls.
  f.width = std::clamp(displayWidth, 0, std::min(f.maxLength, windowWidth - f.column + 1));
  if (f.row == windowHeight && f.column + f.width - 1 >= windowWidth && f.width > 0) --f.width;
  f.text = WidgetDisplayText(std::string_view(text).substr(0, static_cast<std::size_t>(f.maxLength)));
  padToLength(f);
  f.original = f.text;

  const ScopedSwitch queueOnly(WaveNoWait, WaveSetNoWait, true);
  int ending = keepEditing;
  while (ending == keepEditing) {
    if (f.cursor < f.scroll) f.scroll = f.cursor;
    if (f.cursor > f.scroll + f.width) f.scroll = f.cursor - f.width;
    MagnifierShow(f.text, f.cursor);
    draw(f);
    ending = handleKey(f);
    f.firstKey = false;
  }

  lastCursor = f.cursor;
  MagnifierHide();
  ConsoleGotoXY(f.column, f.row);
  ConsoleWriteText(WidgetDisplayText(std::string_view(f.text).substr(0, static_cast<std::size_t>(f.width))).data(),
                   static_cast<std::size_t>(f.width));
  ConsoleGotoXY(f.column, f.row);
  text = trimmedText(f);
  SpeechStop();
  return static_cast<std::uint8_t>(ending);
}

std::uint8_t FieldEditToEdge(std::string& text, int column, int row, int maxLength) {
  const ConsoleRect window = ConsoleGetWindow();
  return FieldEdit(text, column, row, maxLength, window.right - window.left + 1 - column);
}

std::string ReadLineSpoken() {
  std::string text;
  const int column = ConsoleWhereX();
  const int row = ConsoleWhereY();
  if (FieldEditToEdge(text, column, row, 255) == 27) {
    const ConsoleRect window = ConsoleGetWindow();
    const std::string blanks(static_cast<std::size_t>(std::max(0, window.right - window.left + 1 - column)), ' ');
    ConsoleGotoXY(column, row);
    ConsoleWriteText(blanks.data(), blanks.size());
    ConsoleGotoXY(column, row);
    text.clear();
  }
  ConsoleWriteLn();
  return text;
}

void FieldEditSetClipboardKeysEnd(bool on) { clipboardKeysEnd = on; }

int FieldEditLastCursor() { return lastCursor; }
