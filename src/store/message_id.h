#pragma once
// A message's Message-ID, the name its sender gave it once and keeps on every copy: what tells
// two copies of one message apart from two messages. It is read from the message header, the
// lines before the first empty one (in a pending file the envelope lines come first; none of them
// is a header field of that name).

#include <string>
#include <string_view>

// Reads a header line by line. The field is found by its name in any case; lines that continue
// it (beginning with a blank or a tab) are joined to it, as a folded field is read; the first
// such field counts.
struct MessageIdReader {
  std::string value;
  bool found = false, inField = false, ended = false;
};
// Feeds one line of the message, without its line end; lines after the header change nothing.
void MessageIdRead(MessageIdReader& reader, std::string_view line);
// The Message-ID read so far: the field's value without the blanks at its ends, compared
// exactly (in case too) with another; empty when there is none, or when it is longer than a
// header line may be (a value cut short could match another one).
std::string MessageIdValue(const MessageIdReader& reader);

// The Message-ID of the message file at native (a Linux path), reading only its header; empty
// when it has none or cannot be read.
std::string MessageIdOfFile(const std::string& native);
