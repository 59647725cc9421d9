// Header values: any value decodes to bounded text of one line, and the names and the subject
// the program sends decode to what was encoded, whatever the bytes of the name.

#include <algorithm>

#include "fuzz_support.h"
#include "mail/mime.h"
#include "platform/header_text.h"

namespace {

bool oneLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

bool linesWithinLimit(std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    if (end - start > MailLineLimit) return false;
    start = end + 2;
  }
  return true;
}

bool ascii(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = FuzzText(data, size);

  const std::string decoded = HeaderTextDecode(input);
  FuzzCheck(oneLine(decoded), "a decoded value is one line");
  // The longest growth: a two-byte character outside the code page named "[s\xEDmbolo]".
  FuzzCheck(decoded.size() <= 4 * input.size() + 9, "a decoded value is at most four times as long");

  // What is sent never holds control bytes: names and subjects are made one line first.
  std::string name(input);
  std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < ' '; });
  const std::string phrase = EncodeHeaderPhrase(name);
  FuzzCheck(linesWithinLimit(phrase), "an encoded name keeps the mail's line limit");
  if (!ascii(name)) {
    FuzzCheck(ascii(phrase), "an encoded name is ASCII");
    FuzzCheck(HeaderTextDecode(phrase) == name, "a name the program sends reads back");
  }
  FuzzCheck(HeaderTextDecode(EncodeHeaderWord(name)) == name, "a subject the program sends reads back");
  return 0;
}
