// The diphone voice's transcription, with its real rules and exceptions: any text gives phoneme
// strings whose length grows at most in proportion to the text's.

#include <cstdlib>

#include "fuzz_support.h"
#include "tradutor/transcription.h"

namespace {

// A byte becomes at most three letters, an exception at most triples a word, and a letter's rule
// writes at most eleven characters and a separator; the brackets of a word come on top.
constexpr std::size_t OutputPerByte = 3 * 3 * 12 + 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = DiphoneRulesLoad(TECORA_SOURCE_DATA "regras.rgr") &&
                             DiphoneExceptionsLoad(TECORA_SOURCE_DATA "portug.exc");
  FuzzCheck(loaded, "the voice's rules and exceptions are loaded");
  const std::string phonemes = DiphoneTranscribe(FuzzText(data, size));
  FuzzCheck(phonemes.size() <= OutputPerByte * size, "the phonemes grow in proportion to the text");
  return 0;
}
