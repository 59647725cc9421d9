#include "shell/read_message.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "mail/mime.h"
#include "mail/smtp.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "shell/catalogue.h"
#include "shell/message_sound.h"
#include "shell/program.h"
#include "speech/speech.h"
#include "store/message_file.h"
#include "texttools/paragraph_editor.h"
#include "widgets/screen_review.h"

namespace {

constexpr std::string_view DefaultMediaProgram = "c:\\kalimu\\sonareta.exe";
// The suite's own player also takes the sender's name after the file name; another player gets
// the file name alone.
constexpr std::string_view OwnPlayerName = "sonareta";
constexpr int NormalShowMode = 1;
constexpr int NoteTop = 21;
constexpr int EditorTop = 7, EditorHeight = 14;
constexpr std::uint8_t ReviewCode = 102;  // Ctrl+F9

bool isOwnPlayer(std::string_view program) {
  std::string_view name = TrimBlanks(program);
  if (!name.empty() && name.front() == '"') name = name.substr(1, name.find('"', 1) - 1);
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  if (name.size() > 4 && EqualIgnoringCase(name.substr(name.size() - 4), ".exe")) {
    name = name.substr(0, name.size() - 4);
  }
  return EqualIgnoringCase(name, OwnPlayerName);
}

// One command-line argument for RunProgram, which splits at blanks and groups in double quotes.
std::string quotedArgument(std::string_view text) {
  std::string argument(text);
  argument.erase(std::remove(argument.begin(), argument.end(), '"'), argument.end());
  return "\"" + argument + "\"";
}

void playSound(std::string_view fileName, const LoadedMessage& message) {
  const TempFile sound("mp3");
  switch (sound.name.empty() ? SoundWrite::WriteFailed : DecodeMessageSound(fileName, message.sound, sound.name)) {
    case SoundWrite::Written:
      break;
    case SoundWrite::Damaged:
      SayMessage("FLSOMINV", 1);
      return;
    case SoundWrite::WriteFailed:
      SayMessage("FLERRGRV", 1);
      return;
  }
  const std::string program = MediaProgram();
  std::string parameters = quotedArgument(NativePath(sound.name));
  if (isOwnPlayer(program)) {
    parameters += " " + quotedArgument(DisplayName(HeaderValue(message.lines, "From:")));
  }
  if (RunProgram(program, ".", parameters, NormalShowMode) == 0) {
    SayMessage("FLSEMPRG", 1);
  } else {
    WaitProgramReturn();
  }
}

// Takes a queued Ctrl+F9; true when Alt was held (the screen review). Any other key stays queued.
bool takeReviewKey() {
  std::uint8_t first = 0, second = 0;
  ConsolePeekKey(first, second);
  if (first != 0 || second != ReviewCode) return false;
  ConsoleReadKey();
  ConsoleReadKey();
  return ConsoleKeyModifiers().alt;
}

// The note in the bottom five rows (the screen review reads it again without ending it), then a wait for the key that the list will discard.
void readText(const MessageLines& lines, const MessageParts& parts) {
  ConsoleSetWindow(1, NoteTop, ConsoleColumns, ConsoleRows);
  for (const std::string& line : QuotedPrintableDecodeLines(TextPartLines(lines, parts))) {
    SpeakWriteLn(line);
  }
  SpeechBeep();
  SpeechBeep();
  for (;;) {
    while (!ConsoleKeyPressed()) ConsoleWaitMessage();
    if (!takeReviewKey()) break;
    ScreenReview();
  }
  ConsoleSetWindow(1, 1, ConsoleColumns, ConsoleRows);
}

}  // namespace

std::string MediaProgram() {
  std::string program(TrimBlanks(SuiteIniRead("FOLIMO", "TOCADOR")));
  return program.empty() ? std::string(DefaultMediaProgram) : program;
}

void ListenMessage(std::string_view fileName) {
  LoadedMessage message;
  if (!LoadMessage(fileName, message)) {
    SayMessage("FLERRLER", 1);
    return;
  }
  if (message.parts.audio >= 0) playSound(fileName, message);
  if (message.parts.text >= 0) readText(message.lines, message.parts);
  if (IsUnreadMessage(fileName)) MarkMessageRead(fileName);
}

void ViewMessageText(std::string_view fileName) {
  LoadedMessage message;
  if (!LoadMessage(fileName, message)) {
    SayMessage("FLERRLER", 1);
    return;
  }
  if (message.parts.text >= 0) {
    std::vector<std::string> text = QuotedPrintableDecodeLines(TextPartLines(message.lines, message.parts));
    SayMessage("FLFEDESC", 1);
    while (SpeechBusy()) ConsoleDelay(10);
    EditParagraphsFramed(text, false, true, false, 1, EditorTop, ConsoleColumns, EditorHeight);
  }
  if (IsUnreadMessage(fileName)) MarkMessageRead(fileName);
}
