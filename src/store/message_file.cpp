#include "store/message_file.h"

#include <algorithm>
#include <functional>

#include "platform/file_start.h"
#include "platform/mapped_file.h"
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

void splitLines(const char* bytes, std::size_t size, MessageLines& lines) {
  eachLine(std::string_view(bytes, size), [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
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

// Skips the part header that starts at line `at` (its Content-Type line) and the empty line
// that ends it; answers the index of the part's first body line.
int skipPartHeader(const MessageLines& lines, int at) {
  const int count = static_cast<int>(lines.size());
  int i = at + 1;
  while (i < count && !lines[i].empty()) ++i;
  return i < count ? i + 1 : count;
}

}  // namespace

bool LoadMessageLines(std::string_view fileName, MessageLines& lines) {
  lines.clear();
  MappedFile file;
  if (!file.Open(NativeReadPath(fileName))) return false;
  splitLines(reinterpret_cast<const char*>(file.data()), file.size(), lines);
  return true;
}

MessageParts FindParts(const MessageLines& lines) {
  MessageParts parts;
  const int count = static_cast<int>(lines.size());
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const bool text = startsWith(lines[i], TextPartType);
    if (!text && !startsWith(lines[i], AudioPartType)) continue;
    parts.delimiter = i > 0 ? lines[i - 1] : std::string();
    found = true;
    i = skipPartHeader(lines, i);
    (text ? parts.text : parts.audio) = i;
    while (i < count && lines[i] != parts.delimiter) ++i;
  }
  if (!found) parts.delimiter.clear();
  return parts;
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

MessageLines AudioPartLines(const MessageLines& lines, const MessageParts& parts) {
  MessageLines audio;
  if (parts.audio < 0) return audio;
  std::size_t end = static_cast<std::size_t>(parts.audio);
  while (end < lines.size() && !startsWith(lines[end], "--")) ++end;
  if (end == lines.size() && end > static_cast<std::size_t>(parts.audio) && lines.back() == ".") {
    --end;
  }
  audio.assign(lines.begin() + parts.audio, lines.begin() + static_cast<std::ptrdiff_t>(end));
  return audio;
}

std::string HeaderValue(const MessageLines& lines, std::string_view name) {
  const std::string wanted = upper(name);
  for (const std::string& line : lines) {
    if (line.size() >= wanted.size() && upper(std::string_view(line).substr(0, wanted.size())) == wanted) {
      return std::string(TrimBlanks(std::string_view(line).substr(wanted.size())));
    }
  }
  return {};
}

bool MatchesPerson(std::string_view fileName, std::string_view text) {
  const std::string wanted = upper(TrimBlanks(text));
  std::string header;
  if (!readHeader(fileName, header)) return false;
  bool matches = false;
  eachLine(header, [&](std::string_view line) {
    // Only a line that begins with "FROM:" or "TO:" in any case is upper-cased and searched.
    std::size_t after = 0;
    if (EqualIgnoringCase(line.substr(0, 5), "FROM:")) after = 5;
    else if (EqualIgnoringCase(line.substr(0, 3), "TO:")) after = 3;
    matches = after != 0 && upper(line).find(wanted, after) != std::string::npos;
    return !matches;
  });
  return matches;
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
