// The Portuguese voice's text stages with its real data: any text goes through the
// pre-processing alone and through the whole chain to the phonetic score; the words grow in
// proportion to the text and hold no digit and no control byte, and the score has a line for
// each phoneme. Few diphone pairs are known, so the bridging of missing ones is exercised too.

#include <cstdlib>

#include "fuzz_support.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/preprocess.h"
#include "tradutor/portug/prosody.h"

namespace {

// The longest a byte becomes: a symbol's name, a digit's share of a number's words, an
// abbreviation's expansion.
constexpr std::size_t WordsPerByte = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = [] {
    const bool ok = PortugLoad(TECORA_SOURCE_DATA "portug/").empty();
    DiphoneListSet({"a-b", "_-a", "r2-_", "a-y"});
    return ok;
  }();
  FuzzCheck(loaded, "the voice's data is loaded");
  const std::string_view text = FuzzText(data, size);
  const std::string words = TextPreprocess(text);
  FuzzCheck(words.size() <= WordsPerByte * size + WordsPerByte, "the words grow in proportion to the text");
  for (const char c : words) {
    FuzzCheck(!(c >= '0' && c <= '9'), "numbers become words");
    FuzzCheck(static_cast<unsigned char>(c) >= ' ', "no control byte is left");
  }
  const std::vector<std::string> phonemes = PortugPhonemes(text);
  const std::vector<std::string> score = PortugScore(text, 0.13, 2.0);
  FuzzCheck(score.size() <= 2 * phonemes.size() + 2, "the score has a line for each phoneme");
  return 0;
}
