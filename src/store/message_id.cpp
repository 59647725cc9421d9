#include "store/message_id.h"

#include <cstring>

#include "platform/mapped_file.h"
#include "platform/text.h"

namespace {

constexpr std::string_view FieldName = "Message-ID";
// A header line holds at most 998 characters; a longer value is not one a sender made.
constexpr std::size_t MaxValueBytes = 998;

}  // namespace

void MessageIdRead(MessageIdReader& reader, std::string_view line) {
  if (reader.ended) return;
  if (line.empty()) {
    reader.ended = true;
    reader.inField = false;
    return;
  }
  if (line.front() == ' ' || line.front() == '\t') {
    if (reader.inField && reader.value.size() <= MaxValueBytes) reader.value += line;
    return;
  }
  reader.inField = false;
  const std::size_t colon = line.find(':');
  if (reader.found || colon == std::string_view::npos) return;
  if (EqualIgnoringCase(TrimBlanks(line.substr(0, colon)), FieldName)) {
    reader.found = reader.inField = true;
    reader.value = line.substr(colon + 1);
  }
}

std::string MessageIdValue(const MessageIdReader& reader) {
  const std::string_view value = TrimBlanks(reader.value);
  return value.size() > MaxValueBytes ? std::string() : std::string(value);
}

std::string MessageIdOfFile(const std::string& native) {
  MappedFile file;
  if (!file.Open(native)) return {};
  const char* bytes = reinterpret_cast<const char*>(file.data());
  MessageIdReader reader;
  // Only the pages of the header are touched: the body is never read.
  for (std::size_t start = 0; start < file.size() && !reader.ended;) {
    const void* found = std::memchr(bytes + start, '\n', file.size() - start);
    const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : file.size();
    std::string_view line(bytes + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    MessageIdRead(reader, line);
    start = end + 1;
  }
  return MessageIdValue(reader);
}
