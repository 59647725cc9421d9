#pragma once
// Speech from the espeak-ng library (Brazilian Portuguese): words and phrases as the 11025 Hz
// unsigned 8-bit mono samples of the recordings, and carrier utterances at a flat pitch with the
// position of every phoneme, from which the voice's units are cut.

#include <cstdint>
#include <string>
#include <vector>

constexpr int EspeakRate = 22050;  // the library's own sample rate

// The level of every sound of the voice: the RMS of its loudest 20 ms, so that recorded words,
// prompts and units are equally loud side by side.
constexpr double EspeakCommonLevel = 0.2 * 32768;
// The gain that brings 22050 Hz samples (full scale 32768) to the common level.
double EspeakGainToCommonLevel(const std::vector<double>& samples);

bool EspeakStart();  // false when the library or its Portuguese voice is missing
// text: UTF-8 text, or espeak phoneme codes inside [[ ]]. wordsPerMinute: the speaking rate.
// A phrase is spoken whole with its intonation (punctuation shapes it and is never named). The
// silence at both ends is trimmed and the sound brought to the common level.
// rangeShare: the share of the voice's own pitch range the intonation uses.
std::vector<std::uint8_t> EspeakSay(const std::string& text, int wordsPerMinute, double rangeShare = 1.0);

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

// A canonical 44-byte-header WAV file of 11025 Hz 8-bit mono samples.
bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& samples);
