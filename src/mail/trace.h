#pragma once
// The protocol trace that D switches on: commands and replies written (not spoken) on the
// console, marked ">>>" and "<<<".

#include <string_view>

void TraceCommand(std::string_view command);  // ">>>" + command, when DebugTrace is on
void TraceReply(std::string_view reply);      // "<<<" + reply, when DebugTrace is on
