#include "espeak_voice.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/wav.h"

namespace {

constexpr int SourceRate = 22050;
constexpr double CommonPeak = 0.85 * 32767;
constexpr double UnitGain = 1.4;
constexpr int TrimThreshold = 250;      // of 32767
constexpr int TrimMargin = 40;          // samples at 22050 Hz kept around the sound

std::vector<short> collected;

int collect(short* samples, int count, espeak_EVENT*) {
  if (samples && count > 0) collected.insert(collected.end(), samples, samples + count);
  return 0;
}

// Halves the rate with a windowed-sinc low-pass at 5 kHz, so nothing folds back.
std::vector<double> halveRate(const std::vector<short>& in) {
  constexpr int Taps = 31;
  static const std::vector<double> kernel = [] {
    std::vector<double> k(Taps);
    double sum = 0;
    for (int i = 0; i < Taps; ++i) {
      const double x = i - (Taps - 1) / 2.0;
      const double cutoff = 5000.0 / SourceRate;
      const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
      const double window = 0.54 - 0.46 * std::cos(2 * M_PI * i / (Taps - 1));
      k[i] = sinc * window;
      sum += k[i];
    }
    for (double& v : k) v /= sum;
    return k;
  }();
  std::vector<double> out;
  out.reserve(in.size() / 2 + 1);
  for (std::size_t centre = 0; centre < in.size(); centre += 2) {
    double acc = 0;
    for (int i = 0; i < Taps; ++i) {
      const long at = static_cast<long>(centre) + i - (Taps - 1) / 2;
      if (at >= 0 && at < static_cast<long>(in.size())) acc += kernel[i] * in[at];
    }
    out.push_back(acc);
  }
  return out;
}

}  // namespace

bool EspeakStart() {
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) != SourceRate) return false;
  espeak_SetSynthCallback(collect);
  return espeak_SetVoiceByName("pt-br") == EE_OK;
}

std::vector<std::uint8_t> EspeakSay(const std::string& text, int wordsPerMinute, bool normalise) {
  collected.clear();
  espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakPHONEMES, nullptr,
               nullptr);
  espeak_Synchronize();
  std::size_t first = 0, last = collected.size();
  while (first < last && std::abs(collected[first]) < TrimThreshold) ++first;
  while (last > first && std::abs(collected[last - 1]) < TrimThreshold) --last;
  first = first > TrimMargin ? first - TrimMargin : 0;
  last = std::min(collected.size(), last + TrimMargin);
  const std::vector<double> half =
      halveRate(std::vector<short>(collected.begin() + static_cast<long>(first), collected.begin() + static_cast<long>(last)));
  double gain = UnitGain;
  if (normalise) {
    double peak = 1;
    for (double v : half) peak = std::max(peak, std::abs(v));
    gain = CommonPeak / peak;
  }
  std::vector<std::uint8_t> out(half.size());
  for (std::size_t i = 0; i < half.size(); ++i) {
    const long v = std::lround(half[i] * gain / 256.0) + 128;
    out[i] = static_cast<std::uint8_t>(std::clamp(v, 1L, 255L));
  }
  return out;
}

bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& samples) {
  std::uint8_t header[44];
  MakeWavHeader(header, static_cast<std::uint32_t>(samples.size()), 11025, 1, 8);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  return static_cast<bool>(out);
}
