#include "store/message_file.h"

#include <cstdio>
#include <cstring>

#include "platform/mapped_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr std::string_view TextPartType = "Content-Type: text/plain;";
constexpr std::string_view AudioPartType = "Content-Type: audio/";
constexpr std::string_view UnreadSuffix = "REC";
constexpr std::string_view ReadSuffix = "LID";
// Enough of a file's start to hold the header of any message the program writes or receives.
constexpr std::size_t HeaderChunk = 4096;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(UpperCp1252(static_cast<unsigned char>(c)));
  return result;
}

// Splits bytes into lines at LF, dropping a CR before it; a last line without a line end counts.
void splitLines(const char* bytes, std::size_t size, MessageLines& lines) {
  std::size_t start = 0;
  while (start < size) {
    const void* found = std::memchr(bytes + start, '\n', size - start);
    std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : size;
    std::size_t length = end - start;
    if (length > 0 && bytes[start + length - 1] == '\r') --length;
    lines.emplace_back(bytes + start, length);
    start = end + 1;
  }
}

// Reads the file's header: its lines up to (not including) the first empty one.
bool readHeader(std::string_view fileName, MessageLines& header) {
  std::FILE* file = std::fopen(NativeReadPath(fileName).c_str(), "rb");
  if (!file) return false;
  std::string bytes;
  char chunk[HeaderChunk];
  std::size_t headerEnd = std::string::npos;
  while (headerEnd == std::string::npos) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    const std::size_t searchFrom = bytes.size() < 3 ? 0 : bytes.size() - 3;
    bytes.append(chunk, got);
    // An empty line: LF followed by LF, or by CR LF.
    for (std::size_t i = bytes.find('\n', searchFrom); i != std::string::npos;
         i = bytes.find('\n', i + 1)) {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') headerEnd = i + 1;
      if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') headerEnd = i + 1;
      if (headerEnd != std::string::npos) break;
    }
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return false;
  if (bytes.size() >= 1 && bytes[0] == '\n') headerEnd = 0;
  if (bytes.size() >= 2 && bytes[0] == '\r' && bytes[1] == '\n') headerEnd = 0;
  splitLines(bytes.data(), headerEnd == std::string::npos ? bytes.size() : headerEnd, header);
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
  MessageLines header;
  if (!readHeader(fileName, header)) return false;
  for (const std::string& line : header) {
    const std::string upperLine = upper(line);
    if (startsWith(upperLine, "FROM:") && upperLine.find(wanted, 5) != std::string::npos) return true;
    if (startsWith(upperLine, "TO:") && upperLine.find(wanted, 3) != std::string::npos) return true;
  }
  return false;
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
