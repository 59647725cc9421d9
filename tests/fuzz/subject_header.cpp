// The subject of a fetched message: the header word the program writes reads back as the
// subject it encoded, and the name the message is stored under stays inside the folder.

#include "fuzz_support.h"
#include "mail/mime.h"
#include "mail/pop3.h"
#include "stem_property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = FuzzText(data, size);

  FuzzCheck(PopDecodeSubject("Subject: " + EncodeHeaderWord(input)) == input,
            "the subject the program wrote reads back");

  const std::string header = "Subject:" + std::string(input);
  const std::string subject = PopDecodeSubject(header);
  FuzzCheck(subject.size() <= input.size() / 4 * 3 + 2, "a subject decodes to at most 3/4 of its characters");
  FuzzCheckStem(ReceivedFileName(subject));
  return 0;
}
