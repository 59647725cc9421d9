#include "mail/trace.h"

#include <string>

#include "console/window.h"

bool DebugTrace = false;

void TraceCommand(std::string_view command) {
  if (DebugTrace) ConsoleWriteLn(">>>" + std::string(command));
}

void TraceReply(std::string_view reply) {
  if (DebugTrace) ConsoleWriteLn("<<<" + std::string(reply));
}

void TraceNote(std::string_view note) {
  if (DebugTrace) ConsoleWriteLn("---" + std::string(note));
}
