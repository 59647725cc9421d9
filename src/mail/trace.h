#pragma once
// The protocol trace that D switches on: commands and replies written (not spoken) on the
// console, marked ">>>" and "<<<", and the program's own remarks marked "---".

#include <string_view>

extern bool DebugTrace;  // off at start-up; the program's D key switches it

void TraceCommand(std::string_view command);  // ">>>" + command, when DebugTrace is on
void TraceReply(std::string_view reply);      // "<<<" + reply, when DebugTrace is on
void TraceNote(std::string_view note);        // "---" + note, when DebugTrace is on
