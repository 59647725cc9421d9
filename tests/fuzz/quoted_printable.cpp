// Quoted-printable: any line encodes into mail lines of printable characters within the line
// limit, and those lines decode to the line again; decoding never gives more bytes than it
// read, and text without "=" is left as it is.

#include <vector>

#include "fuzz_support.h"
#include "mail/mime.h"

namespace {

std::vector<std::string> splitAt(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t end = text.find(separator);
    pieces.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + separator.size());
  }
}

bool printable(std::string_view line) {
  for (const char c : line) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

std::size_t totalSize(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size();
  return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = FuzzText(data, size);

  const std::vector<std::string> encoded = splitAt(QuotedPrintableEncodeLine(input), "\r\n");
  for (const std::string& line : encoded) {
    FuzzCheck(printable(line), "an encoded line holds printable characters only");
    FuzzCheck(line.size() <= (encoded.size() > 1 ? QuotedPrintableLineLength : MailLineLimit),
              "an encoded line keeps to the line limit, a broken one to 76 characters");
  }
  const std::vector<std::string> decoded = QuotedPrintableDecodeLines(encoded);
  FuzzCheck(decoded.size() == 1 && decoded[0] == input, "the encoded lines decode to the line");

  // The input as the lines of a received body.
  const std::vector<std::string> lines = splitAt(input, "\n");
  const std::vector<std::string> body = QuotedPrintableDecodeLines(lines);
  FuzzCheck(body.size() <= lines.size(), "decoding joins lines, never adds any");
  FuzzCheck(totalSize(body) <= totalSize(lines), "decoding never gives more bytes than it read");
  const std::string line = QuotedPrintableDecodeLine(input);
  FuzzCheck(line.size() <= input.size(), "a decoded line is no longer than the line");
  if (input.find('=') == std::string_view::npos) FuzzCheck(line == input, "text without \"=\" is kept");
  return 0;
}
