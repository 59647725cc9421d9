// Base64: what is encoded decodes to the same bytes, in a header word, as text and as a file of
// 64-character lines; any text decodes to at most three bytes for every four characters, and
// a header word's decoding is the start of the text's.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_support.h"
#include "platform/base64.h"

namespace {

std::string fileBytes(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void checkFileRoundTrip(std::string_view bytes) {
  const std::string folder = FuzzScratchFolder();
  const std::string binary = folder + "/sound.mp3", text = folder + "/sound.txt", back = folder + "/back.mp3";
  std::ofstream(binary, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FuzzCheck(Base64EncodeFile(binary, text), "a file is encoded");
  const std::string lines = fileBytes(text);
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find("\r\n", start);
    FuzzCheck(end != std::string::npos && end - start <= 64, "the encoded file has lines of 64 characters ended by CR LF");
    start = end + 2;
  }
  FuzzCheck(Base64DecodeFile(text, back), "the encoded file decodes");
  FuzzCheck(fileBytes(back) == bytes, "a file decodes to the bytes encoded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = FuzzText(data, size);

  const std::string encoded = Base64EncodeText(input);
  FuzzCheck(encoded.size() == (input.size() + 2) / 3 * 4, "four characters for every three bytes begun");
  FuzzCheck(Base64DecodeText(encoded) == input, "text decodes to the bytes encoded");
  FuzzCheck(Base64DecodeWord(encoded) == input, "a header word decodes to the bytes encoded");
  checkFileRoundTrip(input);

  const std::string text = Base64DecodeText(input);
  const std::string word = Base64DecodeWord(input);
  FuzzCheck(text.size() <= input.size() / 4 * 3 + 2, "decoded text is at most 3/4 of its characters");
  FuzzCheck(text.starts_with(word), "a header word decodes as the start of the same text");
  return 0;
}
