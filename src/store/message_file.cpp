#include "store/message_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/file_start.h"
#include "platform/header_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr std::string_view TextPartType = "Content-Type: text/plain;";
constexpr std::string_view AudioPartType = "Content-Type: audio/";
constexpr std::string_view UnreadSuffix = "REC";
constexpr std::string_view ReadSuffix = "LID";
// The bytes read at a time while looking for the end of a header: most headers fit in one.
constexpr std::size_t HeaderChunk = 4096;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(UpperCp1252(static_cast<unsigned char>(c)));
  return result;
}

// Hands each line of bytes to each, split at LF with a CR before it dropped; a last line
// without a line end counts. each answers whether to go on.
template <class Each>
void eachLine(std::string_view bytes, Each each) {
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!each(line)) return;
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
}

// Where the header of bytes ends: the start of its first empty line (the LF that ends the line
// before it is followed by LF or CR LF, or the bytes begin with one); npos when none is complete
// yet. The search for an LF starts at from.
std::size_t headerEnd(std::string_view bytes, std::size_t from) {
  if (bytes.starts_with('\n') || bytes.starts_with("\r\n")) return 0;
  for (std::size_t i = bytes.find('\n', from); i != std::string_view::npos; i = bytes.find('\n', i + 1)) {
    const std::string_view next = bytes.substr(i + 1);
    if (next.starts_with('\n') || next.starts_with("\r\n")) return i + 1;
  }
  return std::string_view::npos;
}

// A name as the folder's listing gives it opens as it stands, without the mapping's status calls:
// browsing by person reads the header of every message. A path, a name that exists only in
// another case or only in the installed data, goes through the mapping.
bool readStart(std::string_view fileName, std::string& bytes,
               const std::function<bool(const std::string&)>& enough) {
  if (fileName.find_first_of("/\\:") == std::string_view::npos) {
    if (FileReadStart(Utf8FromCp1252(fileName), HeaderChunk, bytes, enough)) return true;
    if (!bytes.empty()) return false;  // it opened, and a later read failed
  }
  return FileReadStart(NativeReadPath(fileName), HeaderChunk, bytes, enough);
}

// Reads the file's header: its bytes up to (not including) the first empty line, or the whole
// file when it has none.
bool readHeader(std::string_view fileName, std::string& header) {
  std::size_t end = std::string::npos;
  std::size_t searched = 0;
  const bool read = readStart(fileName, header, [&](const std::string& bytes) {
    // An LF at the very end of the last block may still begin the empty line.
    end = headerEnd(bytes, searched);
    searched = bytes.size() < 3 ? 0 : bytes.size() - 3;
    return end != std::string::npos;
  });
  if (!read) return false;
  if (end != std::string::npos) header.resize(end);
  return true;
}

// Of a line of a sound, the bytes the part rules look at: a delimiter is at most 72.
constexpr std::size_t SoundLineLook = 1000;
constexpr std::size_t ReadBlock = 64 * 1024;

// The rules of the parts and of the sound, applied line by line as the file is read. The lines
// of a sound are left out of the indices and given only by their first SoundLineLook bytes
// (cut: the line is longer).
struct PartScan {
  enum class State { Between, PartHeader, PartBody };
  State state = State::Between;
  bool textHeader = false;  // the part header being read is the text part's
  MessageParts parts;
  bool delimiterCut = false;  // the delimiter is a cut line: no line equals it
  std::string previous;
  bool previousCut = false;
  int index = 0;         // the index of the next line counted
  bool inSound = false;  // the next line belongs to the sound of the last audio part, unless it begins with "--"
  FileSpan sound;
  bool dotPending = false;  // the last line was a "." in the sound: not sound if it ends the file
  std::uint64_t dotBegin = 0;
};

// Takes one line (its bytes in the file from begin to end, its line end included); true when
// it is a line of the sound.
bool scanLine(PartScan& scan, std::string_view line, bool cut, std::uint64_t begin, std::uint64_t end) {
  const bool soundLine = scan.inSound && !startsWith(line, "--");
  scan.inSound = soundLine;
  scan.dotPending = soundLine && !cut && line == ".";
  if (scan.dotPending) scan.dotBegin = begin;
  if (soundLine) scan.sound.end = end;
  if (!soundLine) ++scan.index;

  switch (scan.state) {
    case PartScan::State::Between: {
      const bool text = startsWith(line, TextPartType);
      if (!text && !startsWith(line, AudioPartType)) break;
      scan.parts.delimiter = scan.previous;
      scan.delimiterCut = scan.previousCut;
      scan.textHeader = text;
      scan.state = PartScan::State::PartHeader;
      if (!text) {
        scan.inSound = false;
        scan.sound = {};
      }
      break;
    }
    case PartScan::State::PartHeader:
      if (!line.empty() || cut) break;
      scan.state = PartScan::State::PartBody;
      (scan.textHeader ? scan.parts.text : scan.parts.audio) = scan.index;
      if (!scan.textHeader) {
        scan.inSound = true;
        scan.sound = {end, end};
      }
      break;
    case PartScan::State::PartBody:
      if (!cut && !scan.delimiterCut && line == scan.parts.delimiter) scan.state = PartScan::State::Between;
      break;
  }
  scan.previous.assign(line);
  scan.previousCut = cut;
  return soundLine;
}

// Adds bytes to the line being read. A line that may be sound is kept only as far as the rules
// look, unless it begins with "--": that one is no sound and is kept whole.
void appendLine(std::string& line, std::string_view bytes, bool maySound) {
  if (maySound && line.size() + bytes.size() > SoundLineLook) {
    const std::size_t room = line.size() < SoundLineLook ? SoundLineLook - line.size() : 0;
    line.append(bytes.substr(0, room));
    if (!startsWith(line, "--")) return;
    bytes.remove_prefix(std::min(room, bytes.size()));
  }
  line.append(bytes);
}

// After the last line: a part header that never ended has its body at the end; a "." that
// ends the file is not sound. True when that "." was taken as sound and is not.
bool scanEnd(PartScan& scan) {
  if (scan.state == PartScan::State::PartHeader) {
    (scan.textHeader ? scan.parts.text : scan.parts.audio) = scan.index;
  }
  if (!scan.inSound || !scan.dotPending) return false;
  scan.sound.end = scan.dotBegin;
  return true;
}

// A line that goes on with the header line before it (RFC 5322 folding).
bool isContinuation(std::string_view line) { return line.starts_with(' ') || line.starts_with('\t'); }

// Whether a header value reads as it stands: plain ASCII without encoded words (most values,
// so browsing by person decodes few).
bool plainValue(std::string_view value) {
  return value.find("=?") == std::string_view::npos &&
         std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A header value as the program reads it: encoded words and UTF-8 decoded; the raw Windows-1252
// bytes of older messages stay as they are.
std::string decodedValue(std::string_view value) {
  return plainValue(value) ? std::string(value) : HeaderTextDecode(value);
}

}  // namespace

bool LoadMessage(std::string_view fileName, LoadedMessage& message) {
  message = {};
  std::FILE* file = std::fopen(NativeReadPath(fileName).c_str(), "rb");
  if (!file) return false;
  PartScan scan;
  std::string line;
  std::uint64_t length = 0, lineBegin = 0, offset = 0;  // offset: of the next byte read
  char last = 0;
  const auto endLine = [&](std::uint64_t lineEnd) {
    if (length > 0 && last == '\r') {
      if (line.size() == length) line.pop_back();
      --length;
    }
    const bool cut = length > line.size();
    if (!scanLine(scan, line, cut, lineBegin, lineEnd)) message.lines.push_back(std::move(line));
    line.clear();
    length = 0;
    lineBegin = lineEnd;
  };
  const auto block = std::make_unique<char[]>(ReadBlock);
  std::size_t got = 0;
  while ((got = std::fread(block.get(), 1, ReadBlock, file)) > 0) {
    for (std::size_t pos = 0; pos < got;) {
      const void* found = std::memchr(block.get() + pos, '\n', got - pos);
      const std::size_t stop = found ? static_cast<std::size_t>(static_cast<const char*>(found) - block.get()) : got;
      if (stop > pos) {
        appendLine(line, std::string_view(block.get() + pos, stop - pos), scan.inSound);
        length += stop - pos;
        last = block[stop - 1];
      }
      pos = stop;
      if (found) {
        ++pos;
        endLine(offset + pos);
      }
    }
    offset += got;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    message = {};
    return false;
  }
  if (lineBegin < offset) endLine(offset);
  if (scanEnd(scan)) message.lines.emplace_back(".");
  message.parts = std::move(scan.parts);
  message.sound = scan.sound;
  return true;
}

MessageLines TextPartLines(const MessageLines& lines, const MessageParts& parts) {
  MessageLines text;
  if (parts.text < 0) return text;
  const std::string closing = parts.delimiter + "--";
  for (std::size_t i = static_cast<std::size_t>(parts.text); i < lines.size(); ++i) {
    if (lines[i] == parts.delimiter || lines[i] == closing) break;
    text.push_back(lines[i]);
  }
  return text;
}

std::string HeaderValue(const MessageLines& lines, std::string_view name) {
  const std::string wanted = upper(name);
  for (auto line = lines.begin(); line != lines.end(); ++line) {
    if (line->size() >= wanted.size() && upper(std::string_view(*line).substr(0, wanted.size())) == wanted) {
      std::string value = line->substr(wanted.size());
      while (++line != lines.end() && isContinuation(*line)) value += *line;
      return std::string(TrimBlanks(decodedValue(value)));
    }
  }
  return {};
}

bool MatchesPerson(std::string_view fileName, std::string_view text) {
  const std::string wanted = upper(TrimBlanks(text));
  std::string header;
  if (!readHeader(fileName, header)) return false;
  // The value of the From or To line being read, its continuation lines joined to it.
  std::string value;
  bool inPersonLine = false, matches = false;
  const auto holdsWanted = [&] {
    return upper(plainValue(value) ? value : HeaderTextDecode(value)).find(wanted) != std::string::npos;
  };
  eachLine(header, [&](std::string_view line) {
    if (inPersonLine && isContinuation(line)) {
      value.append(line);
      return true;
    }
    if (inPersonLine && holdsWanted()) {
      matches = true;
      return false;
    }
    // Only a line that begins with "FROM:" or "TO:" in any case is decoded and searched.
    std::size_t after = 0;
    if (EqualIgnoringCase(line.substr(0, 5), "FROM:")) after = 5;
    else if (EqualIgnoringCase(line.substr(0, 3), "TO:")) after = 3;
    inPersonLine = after != 0;
    if (inPersonLine) value.assign(line.substr(after));
    return true;
  });
  return matches || (inPersonLine && holdsWanted());
}

bool IsUnreadMessage(std::string_view fileName) {
  return fileName.size() >= UnreadSuffix.size() &&
         fileName.substr(fileName.size() - UnreadSuffix.size()) == UnreadSuffix;
}

bool MarkMessageRead(std::string_view fileName) {
  if (!IsUnreadMessage(fileName)) return false;
  std::string readName(fileName.substr(0, fileName.size() - UnreadSuffix.size()));
  readName += ReadSuffix;
  return RenameFile(fileName, readName);
}
