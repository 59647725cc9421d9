#include "shell/compose_steps.h"

#include <vector>

#include "console/window.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "shell/catalogue.h"
#include "shell/send.h"
#include "texttools/paragraph_editor.h"

namespace {

constexpr int EditorWidth = 80;
constexpr int EditorLastRow = 23;
constexpr int Background = 0, NormalColour = 15, CurrentLineColour = 14, MarkedColour = 2;

bool saveLines(const std::vector<std::string>& lines, const std::string& file) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return FileReplaceContents(NativePath(file), text);
}

}  // namespace

bool ComposeWriteNote(const TempFile& note) {
  SayMessage("FLDIGTXT", 1);
  SayMessage("FLFIMESC", 1);
  ConsoleWriteLn(std::string(78, '-'));
  if (note.name.empty()) {
    SayMessage("FLERRGRV", 1);  // nowhere to keep the note: better said before it is typed
    return false;
  }
  std::vector<std::string> lines;
  const int row = ConsoleWhereY();
  EditParagraphs(lines, true, ConsoleWhereX(), row, EditorWidth, EditorLastRow - row, Background,
                 NormalColour, CurrentLineColour, MarkedColour, note.name, false, 1);
  if (saveLines(lines, note.name)) return true;
  SayMessage("FLERRGRV", 1);
  return false;
}

bool ComposeSendAndReport(std::string_view noteFile, std::string_view soundFile,
                          std::string_view destination) {
  const bool sent = SendMessage(noteFile, soundFile, destination);
  SayMessage(sent ? "FLENVIAD" : "FLNENVIA", 1);
  return sent;
}
