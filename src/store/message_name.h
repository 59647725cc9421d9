#pragma once
// The names the program gives its message files, read back: "<who> em dd-mm-yyyy - hh.mm" with
// " (n)" when that minute was taken already, then the state's extension (".CPR.ENV" for a pending
// message sent on a later try). Also the two orders a list of them is offered in.

#include <string>
#include <string_view>
#include <vector>

enum class MessageState { Pending, Sent, Unread, Read };

struct MessageName {
  MessageState state = MessageState::Read;
  std::string_view who;  // a part of the name read
  int day = 0, month = 0, year = 0, hours = 0, minutes = 0;
};

// Whether name is one of the program's own making (a real date and time, someone before " em ",
// a known extension in any case); parsed receives its parts. Time bounded by the name's length.
bool MessageNameRead(std::string_view name, MessageName& parsed);

// Newest first by the date and time in the name, else by the file's time in the current
// directory (a name that is neither comes last); equal times by name.
void MessageNamesNewestFirst(std::vector<std::string>& names);
// By name, letters in either case alike.
void MessageNamesByName(std::vector<std::string>& names);
