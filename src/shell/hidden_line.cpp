#include "shell/hidden_line.h"

#include <cstdint>

#include "console/keyboard.h"
#include "console/window.h"
#include "shell/catalogue.h"
#include "speech/speech.h"

namespace {

constexpr std::size_t MaxLength = 255;
constexpr std::uint8_t KeyCtrlV = 22, KeyBackspace = 8, KeyEnter = 13;
constexpr std::uint8_t ExtendedShiftInsert = 254;

void clickForKey() {
  SpeechStopTwice();
  SpeechClick();
}

// Runs read with the typed characters invisible, then blanks the cells they were written to
// and leaves the cursor at the start of the row below.
template <typename Read>
auto hidden(Read read) {
  const std::uint8_t attribute = ConsoleTextAttr();
  const int column = ConsoleWhereX(), row = ConsoleWhereY();
  ConsoleSetBackColor(attribute & 0x0F);
  auto line = read();
  ConsoleSetTextAttr(attribute);
  const int endRow = ConsoleWhereY();
  for (int blank = row; blank < endRow; ++blank) {
    ConsoleGotoXY(blank == row ? column : 1, blank);
    ConsoleClearToEol();
  }
  ConsoleGotoXY(1, endRow);
  return line;
}

// The pasting reader's cells hold a star for each character, never the character itself: the
// screen review, which may run while it reads, finds nothing to tell.
void echo(std::size_t characters) {
  const std::string stars(characters, '*');
  if (!stars.empty()) ConsoleWriteText(stars.data(), stars.size());
}

// The clipboard's text as one password: no line ends, no blanks when asked, no more than fits.
std::string pastedText(std::size_t room, bool dropBlanks) {
  std::string kept;
  for (char c : ConsolePasteText(MaxLength + 1)) {
    const bool blank = c == ' ' || c == '\t';
    if (static_cast<unsigned char>(c) >= 32 && !(blank && dropBlanks) && kept.size() < room) kept += c;
  }
  return kept;
}

void sayArrived(std::size_t count) {
  SpeechStopTwice();
  SpeakText(std::to_string(count) + MessageText(count == 1 ? "FLCHEGO1" : "FLCHEGOU"));
}

}  // namespace

std::string HiddenLineRead() {
  return hidden([] {
    std::string line;
    ConsoleReadLine(line, static_cast<int>(MaxLength) + 1, clickForKey);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > MaxLength) line.resize(MaxLength);
    return line;
  });
}

std::optional<std::string> HiddenLineReadPasting(bool dropBlanks) {
  return hidden([dropBlanks]() -> std::optional<std::string> {
    std::string line;
    for (;;) {
      const std::uint8_t key = ConsoleReadKey();
      if (key == KeyEnter) {
        ConsoleWriteLn();
        return line;
      }
      if (key == KeyByteEscape) {
        ConsoleWriteLn();
        return std::nullopt;
      }
      const std::uint8_t extended = key == 0 ? ConsoleReadKey() : 0;
      if (key == KeyCtrlV || extended == ExtendedShiftInsert) {
        const std::string pasted = pastedText(MaxLength - line.size(), dropBlanks);
        line += pasted;
        echo(pasted.size());
        sayArrived(pasted.size());
      } else if (key == 0) {
        ConsoleReviewOnKey(extended);
      } else if (key == KeyBackspace) {
        if (line.empty()) continue;
        line.pop_back();
        ConsoleWriteText("\b", 1);
        clickForKey();
      } else if (key >= 32 && line.size() < MaxLength && !(dropBlanks && key == ' ')) {
        line += static_cast<char>(key);
        echo(1);
        clickForKey();
      }
    }
  });
}
