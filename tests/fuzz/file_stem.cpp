// The file-name stem made from outside text stays a name inside the message folder, and a
// stem that is already safe is kept as it is.

#include "fuzz_support.h"
#include "stem_property.h"
#include "store/message_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string stem = SafeFileStem(FuzzText(data, size));
  FuzzCheckStem(stem);
  FuzzCheck(SafeFileStem(stem) == stem, "a safe stem is kept as it is");
  return 0;
}
