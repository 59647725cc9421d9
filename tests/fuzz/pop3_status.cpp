// The message count of a POP3 STAT reply: bounded whatever the line holds, and the count a
// well-formed reply gives.

#include "fuzz_support.h"
#include "mail/pop3.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = FuzzText(data, size);

  const long count = PopMessageCount(input);
  FuzzCheck(count >= 0 && count < 10000000000L, "a count has at most ten digits");

  // A well-formed reply with a count and a size made from the input's bytes.
  std::uint64_t number = 0;
  for (const std::uint8_t byte : input) number = number * 31 + byte;
  const long messages = static_cast<long>(number % 1000000000);
  const std::string reply = "+OK " + std::to_string(messages) + " " + std::to_string(number / 7);
  FuzzCheck(PopMessageCount(reply) == messages, "a well-formed reply gives its count");
  return 0;
}
