#pragma once
// One message file read back: its lines, the two MIME parts the program writes (the text and
// the audio), header values, who it is from or to, and the read mark. Nothing here speaks; file
// names are relative to the current directory (the message directory) unless they hold a path.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using MessageLines = std::vector<std::string>;

// Where the parts of a message begin, found by their "Content-Type: text/plain;" and
// "Content-Type: audio/" lines (case-sensitive, at the very start of the line; the last part of
// a kind counts): the index of the first body line of the text part and of the audio part (-1
// when absent; the line count when the part has a header but no body), and the delimiter line
// ("--" + boundary) that precedes them (empty when no part was found).
struct MessageParts {
  int text = -1;
  int audio = -1;
  std::string delimiter;
};
// The raw lines of the text part, up to the delimiter or the closing delimiter (delimiter + "--")
// or the end of the file; empty when there is no text part.
MessageLines TextPartLines(const MessageLines& lines, const MessageParts& parts);

// Where the sound of a message lies in its file: the bytes of the audio part's base64 lines
// with their line ends, from its first body line up to the first line that begins with "--";
// the end-of-retrieval line "." of a received file that lost its closing delimiter is not part
// of it. begin == end when there is none.
struct FileSpan {
  std::uint64_t begin = 0, end = 0;
};
// A message file read for its reader: its text in lines, its sound left in the file.
struct LoadedMessage {
  MessageLines lines;  // the file's lines without their line ends, but none of a sound's lines
  MessageParts parts;  // the parts of the whole file; audio: where in lines its sound was left out
  FileSpan sound;      // the sound of the audio part that parts.audio names
};
// Reads the file once, in blocks, splitting lines at LF (a CR before it, or at the very end, is
// dropped): the memory is that of the message's text, however big its sound. A line of a sound
// is compared with the delimiter by its first 1000 bytes at most: a longer one is no delimiter.
// False, with the message empty, when the file cannot be read.
bool LoadMessage(std::string_view fileName, LoadedMessage& message);

// The rest of the first line of the whole list that begins with name (compared in upper case),
// with the lines that continue it (they begin with a blank or a tab), decoded by
// HeaderTextDecode and trimmed; empty when no line does.
std::string HeaderValue(const MessageLines& lines, std::string_view name);
// Whether the file's header (its lines up to the first empty line) has a line beginning with
// "FROM:" or "TO:" whose value (after the colon, its continuation lines joined, decoded by
// HeaderTextDecode) holds the text, compared in upper case with the text trimmed. A file that
// cannot be read does not match.
bool MatchesPerson(std::string_view fileName, std::string_view text);

// Whether the name ends in "REC" (a received message not yet read).
bool IsUnreadMessage(std::string_view fileName);
// A received message becomes read: a name ending in "REC" gets "LID" in its place (a rename). No
// other name changes; false when the rename failed (the file keeps its name).
bool MarkMessageRead(std::string_view fileName);
