/*
 * Asks questions on one row of the window and hands back the answer. The public calls share one
 * frame: beginPrompt paints the row and leaves the cursor after the question, the call reads its
 * keys from there, and endPrompt restores the colours. Without that last step, whatever is written
 * next would keep the question's colours.
 */
#include "texttools/editor_prompt.h"

#include <algorithm>
#include <cstdint>

#include "console/keyboard.h"
#include "console/window.h"
#include "speech/speech.h"
#include "texttools/file_chooser.h"
#include "widgets/line_editor.h"

namespace {

constexpr int PromptBackground = 4;  // red
// Of 80 columns the question may take 72; in a window of 8 columns or fewer it still shows one
// character.
constexpr int MinimumAnswerRoom = 8;
constexpr std::uint8_t Enter = 13;

void beginPrompt(const PromptPlace& place, std::string_view question) {
  ConsoleGotoXY(1, place.row);
  ConsoleSetBackColor(PromptBackground);
  ConsoleSetTextColor(place.textColour);
  ConsoleClearToEol();
  // In a narrow window the question is shown cut, so that it never scrolls the window and some
  // room is left for the answer; it is said whole.
  const auto shown = static_cast<std::size_t>(std::max(place.width - MinimumAnswerRoom, 1));
  ConsoleWrite(question.substr(0, shown));
  SpeakText(question);
}

void endPrompt(const PromptPlace& place) {
  FlushKeys();
  ConsoleSetBackColor(place.backColour);
  ConsoleSetTextColor(place.normalColour);
}

}  // namespace

std::string PromptText(const PromptPlace& place, std::string_view question) {
  beginPrompt(place, question);
  std::string answer;
  FieldEditToEdge(answer, ConsoleWhereX(), place.row, FieldMaxLength);
  endPrompt(place);
  return answer;
}

bool PromptYes(const PromptPlace& place, std::string_view question) {
  beginPrompt(place, question);
  const std::uint8_t key = ReadKeyEchoed();
  if (key == 0) ConsoleReadKey();  // an extended key is no answer
  if (key >= 32) ConsoleWrite(std::string(1, static_cast<char>(key)));
  endPrompt(place);
  return key == 'S' || key == 's';
}

std::string PromptFileToRead(const PromptPlace& place, std::string_view question) {
  beginPrompt(place, question);
  ConsoleWaitKey();
  std::uint8_t first = 0, second = 0;
  // Peeking leaves the key queued, so an ordinary character is still there for the line editor to
  // take as the first of the answer.
  ConsolePeekKey(first, second);
  std::string answer;
  if (first == 0) {
    // Takes both bytes of the extended key, or the chooser would act on them as its own first key.
    ConsoleReadKey();
    ConsoleReadKey();
    const ConsoleRect window = ConsoleGetWindow();
    // The chooser wants screen positions, but the cursor counts from the window's corner: with
    // left 11 and the cursor in column 5, the column is 11 + 5 - 1 = 15.
    const int column = window.left + ConsoleWhereX() - 1;
    const int row = window.top + ConsoleWhereY() - 1;
    answer = FileChooser(column, row, ConsoleColumns, row, "*.*", FileAttrArchive, SortByName);
  } else {
    FieldEditToEdge(answer, ConsoleWhereX(), place.row, FieldMaxLength);
  }
  endPrompt(place);
  return answer;
}

void PromptWaitEnter(const PromptPlace& place, std::string_view message) {
  beginPrompt(place, message);
  for (;;) {
    const std::uint8_t key = ConsoleReadKey();
    if (key == 0) {
      ConsoleReadKey();
      continue;
    }
    if (key == Enter || key == KeyByteEscape) break;
  }
  endPrompt(place);
}
