#pragma once
// Carrier utterances from the espeak-ng library (Brazilian Portuguese, a flat pitch), spoken
// from phoneme codes and delivered at 16000 samples per second with the position of every
// phoneme espeak-ng reports.

#include <cstdint>
#include <string>
#include <vector>

struct CarrierPhoneme {
  std::string code;  // espeak-ng's phoneme mnemonic
  long start;        // sample at 16000 Hz
};

struct Carrier {
  std::vector<std::int16_t> samples;
  std::vector<CarrierPhoneme> phonemes;  // in order; the closing pause events are left out
};

// False when the library or its Brazilian voice is missing.
bool CarrierStart(int wordsPerMinute, int pitch);
// Speaks espeak-ng phoneme codes (the text inside [[ ]]).
Carrier CarrierSpeak(const std::string& codes);
