#pragma once
// Speech from the espeak-ng library (Brazilian Portuguese): words as the 11025 Hz unsigned 8-bit
// mono samples of the letters folder, phrases whole at 22050 Hz 16-bit, and carrier utterances
// at a flat pitch with the position of every phoneme, from which the voice's units are cut.

#include <cstdint>
#include <string>
#include <vector>

constexpr int EspeakRate = 22050;  // the library's own sample rate

bool EspeakStart();  // false when the library or its Portuguese voice is missing
// text: UTF-8 text, or espeak phoneme codes inside [[ ]]. wordsPerMinute: the speaking rate.
// The silence at both ends is trimmed and the loudest sample raised to the common peak.
std::vector<std::uint8_t> EspeakSay(const std::string& text, int wordsPerMinute);
// A phrase or sentence spoken whole with its intonation (punctuation shapes it and is never
// named), trimmed and raised to the common peak, at 22050 Hz 16-bit.
std::vector<std::int16_t> EspeakSayPhrase(const std::string& text, int wordsPerMinute);

struct EspeakPhoneme {
  std::string code;  // espeak-ng's phoneme mnemonic
  long start;        // first sample, at 22050 Hz
};
struct EspeakCarrier {
  std::vector<double> samples;  // at 22050 Hz, full scale 32768
  std::vector<EspeakPhoneme> phonemes;  // in order; the closing pause is the last entry, "_"
};
// espeak phoneme codes (without [[ ]]) spoken at a flat pitch, untrimmed.
EspeakCarrier EspeakSayCarrier(const std::string& codes, int wordsPerMinute);

// 22050 Hz samples (full scale 32768) halved to 11025 Hz through a low-pass filter at 5.3 kHz,
// steep enough that the fricatives keep their top and nothing folds back.
std::vector<double> EspeakHalveRate(const std::vector<double>& samples);

// Canonical 44-byte-header WAV files of mono samples: 11025 Hz 8-bit, 22050 Hz 16-bit.
bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& samples);
bool WriteWav16(const std::string& path, const std::vector<std::int16_t>& samples);
