// The message count of a POP3 STAT reply: bounded whatever the line holds, and the count a
// well-formed reply gives.

#include "fuzz_support.h"
#include "mail/pop3.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = FuzzText(data, size);

  const long count = PopMessageCount(input);
  FuzzCheck(count >= 0 && count < 10000000000L, "a count has at most ten digits");

  // A reply made of the input's first bytes as the count and the octets.
  std::uint32_t first = 0, second = 0;
  for (std::size_t i = 0; i < size; ++i) (i < 4 ? first : second) = (i < 4 ? first : second) * 31 + data[i];
  const long messages = first % 1000000000;
  const std::string reply = "+OK " + std::to_string(messages) + " " + std::to_string(second);
  FuzzCheck(PopMessageCount(reply) == messages, "a well-formed reply gives its count");
  return 0;
}
