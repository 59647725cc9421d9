#pragma once
// Speech from the espeak-ng library (Brazilian Portuguese), delivered as the 11025 Hz unsigned
// 8-bit mono samples of the voice pack, with the silence at both ends trimmed.

#include <cstdint>
#include <string>
#include <vector>

bool EspeakStart();  // false when the library or its Portuguese voice is missing
// text: UTF-8 text, or espeak phoneme codes inside [[ ]]. wordsPerMinute: the speaking rate.
// normalise: raise the loudest sample to the common peak (words); otherwise a fixed gain, so
// that units keep their loudness relative to each other.
std::vector<std::uint8_t> EspeakSay(const std::string& text, int wordsPerMinute, bool normalise);

// A canonical 44-byte-header WAV file of 11025 Hz 8-bit mono samples.
bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& samples);
