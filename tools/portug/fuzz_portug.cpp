// libFuzzer harness for the Portuguese voice's text stages: the input is a text (any bytes)
// that goes through the pre-processing alone and through the whole chain to the phonetic score,
// with the voice's real data loaded from PORTUG_DATA (default data/portug/). Built by hand,
// with AddressSanitizer:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     tools/portug/fuzz_portug.cpp src/tradutor/portug/*.cpp src/platform/text.cpp \
//     src/platform/paths.cpp -o fuzz_portug
//   ./fuzz_portug -max_total_time=300 -max_len=4096
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/preprocess.h"
#include "tradutor/portug/prosody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = [] {
    const char* folder = std::getenv("PORTUG_DATA");
    if (!PortugLoad(folder != nullptr ? folder : "data/portug/").empty()) std::abort();
    DiphoneListSet({"a-b", "_-a", "r2-_", "a-y"});  // few pairs: bridging is exercised too
    return true;
  }();
  (void)loaded;
  std::string text(reinterpret_cast<const char*>(data), size);
  TextPreprocess(text);
  PortugScore(text, 0.13, 2.0);
  return 0;
}
