// The Message-ID of a message: read line by line or from the file, the same value, never longer
// than a header line; a header that carries one gives it back exactly.

#include <fstream>

#include "fuzz_support.h"
#include "store/message_id.h"

namespace {

std::string idOfLines(std::string_view text) {
  MessageIdReader reader;
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    MessageIdRead(reader, line);
    if (end == std::string_view::npos) return MessageIdValue(reader);
    text.remove_prefix(end + 1);
  }
}

std::string idOfFile(std::string_view text) {
  const std::string file = FuzzScratchFolder() + "/message.REC";
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  return MessageIdOfFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = FuzzText(data, size);

  const std::string id = idOfLines(input);
  FuzzCheck(id.size() <= 998, "a Message-ID is no longer than a header line");
  FuzzCheck(idOfFile(input) == id, "the file's Message-ID is the one its lines give");

  // The first field of the input as the value, the rest as other header lines and a body.
  std::string value;
  for (const char c : FuzzTakeField(input)) {
    if (static_cast<unsigned char>(c) > ' ' && value.size() < 990) value += c;
  }
  const std::string message = "Received: by x\r\nmessage-id: " + value + "\r\n\r\n" + std::string(input);
  FuzzCheck(idOfFile(message) == value && idOfLines(message) == value, "a header's Message-ID is read back exactly");
  return 0;
}
