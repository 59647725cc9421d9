/*
 * Speaks text through espeak-ng and returns the sound as samples. The library hands sound and
 * phoneme events to a callback, which gathers them in two file-wide buffers; speak() empties
 * these, runs one utterance and waits for its end before the callers read them. EspeakStart has to
 * succeed first, since it installs the callback, selects the voice and stores its pitch settings.
 * Phrases are then trimmed, levelled, halved in rate and reduced to 8 bits, while carriers keep
 * their raw samples.
 */
#include "espeak_voice.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/wav.h"

namespace {

constexpr double PeakMost = 0.97 * 32767;  // a recording louder than most is lowered, never clipped
constexpr int TrimThreshold = 250;  // of 32767
constexpr int TrimMargin = 40;      // samples at 22050 Hz kept around the sound

std::vector<short> collected;
std::vector<EspeakPhoneme> events;
int naturalRange = 50;  // the voice's own pitch range, for everything but the flat carriers
int naturalPitch = 50;  // the voice's own base pitch
// The carriers' flat pitch lies this much (of espeak-ng's 0-100 scale) above the voice's base,
// about 95 Hz rather than 89: in the middle of where the voice's sentences move and where its
// recorded words begin, so that units and recordings meet without a jump in pitch.
constexpr int CarrierPitchRaise = 6;

int collect(short* samples, int count, espeak_EVENT* event) {
  if (samples && count > 0) collected.insert(collected.end(), samples, samples + count);
  for (; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type != espeakEVENT_PHONEME) continue;
    // The mnemonic may fill its whole array with no terminating zero, so it is copied into a
    // zeroed buffer one byte longer.
    char name[sizeof event->id.string + 1] = {};
    std::memcpy(name, event->id.string, sizeof event->id.string);
    if (std::strcmp(name, ";") == 0) continue;  // palatalises the phoneme before it
    events.push_back({name, event->sample});
  }
  return 0;
}

void speak(const std::string& text, int wordsPerMinute, int pitchRange) {
  collected.clear();
  events.clear();
  espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
  espeak_SetParameter(espeakRANGE, pitchRange, 0);
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakPHONEMES, nullptr,
               nullptr);
  espeak_Synchronize();
}

// The collected sound without the silence at both ends, at the common level.
std::vector<double> trimmedAndRaised() {
  std::size_t first = 0, last = collected.size();
  while (first < last && std::abs(collected[first]) < TrimThreshold) ++first;
  while (last > first && std::abs(collected[last - 1]) < TrimThreshold) --last;
  // Compared before subtracting, because the unsigned index would wrap below zero. With 1000
  // samples all under the threshold, first and last both reach 1000 and the range becomes 960 to
  // 1000, so a silent utterance leaves 40 samples.
  first = first > TrimMargin ? first - TrimMargin : 0;
  last = std::min(collected.size(), last + TrimMargin);
  std::vector<double> out(collected.begin() + static_cast<long>(first), collected.begin() + static_cast<long>(last));
  double peak = 1;
  for (double v : out) peak = std::max(peak, std::abs(v));
  // The smaller gain wins. With a loudest RMS of 3000 and a peak of 20000, the level asks for 2.18
  // but the peak allows only 1.59, so such a sound stays under the common level.
  const double gain = std::min(EspeakGainToCommonLevel(out), PeakMost / peak);
  for (double& v : out) v *= gain;
  return out;
}

}  // namespace

// Slides a window of 441 samples in steps of 110 and keeps the greatest mean square; a loudest RMS
// of 3276.8 gives a gain of 2. Starting from 1 avoids a division by zero, and sound shorter than
// one window gets the full 6553.6.
double EspeakGainToCommonLevel(const std::vector<double>& samples) {
  constexpr std::size_t Window = EspeakRate / 50, Hop = EspeakRate / 200;
  double loudest = 1;
  for (std::size_t at = 0; at + Window <= samples.size(); at += Hop) {
    double sum = 0;
    for (std::size_t i = at; i < at + Window; ++i) sum += samples[i] * samples[i];
    loudest = std::max(loudest, sum / Window);
  }
  return EspeakCommonLevel / std::sqrt(loudest);
}

bool EspeakStart() {
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS) != EspeakRate)
    return false;
  espeak_SetSynthCallback(collect);
  if (espeak_SetVoiceByName("pt-br") != EE_OK) return false;
  // The 1 asks for the current value instead of the default, so this has to follow the choice of
  // voice.
  naturalRange = espeak_GetParameter(espeakRANGE, 1);
  naturalPitch = espeak_GetParameter(espeakPITCH, 1);
  return true;
}

std::vector<std::uint8_t> EspeakSay(const std::string& text, int wordsPerMinute, double rangeShare) {
  speak(text, wordsPerMinute, static_cast<int>(std::lround(naturalRange * rangeShare)));
  const std::vector<double> half = EspeakHalveRate(trimmedAndRaised());
  std::vector<std::uint8_t> out(half.size());
  for (std::size_t i = 0; i < half.size(); ++i)
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(half[i] / 256.0) + 128, 1L, 255L));
  return out;
}

EspeakCarrier EspeakSayCarrier(const std::string& codes, int wordsPerMinute) {
  // EspeakSay does not set the pitch, so the raise has to be undone after the utterance or later
  // phrases would be spoken higher.
  espeak_SetParameter(espeakPITCH, naturalPitch + CarrierPitchRaise, 0);
  speak("[[" + codes + "]]", wordsPerMinute, 0);
  espeak_SetParameter(espeakPITCH, naturalPitch, 0);
  EspeakCarrier carrier;
  carrier.samples.assign(collected.begin(), collected.end());
  for (const EspeakPhoneme& event : events) {
    if (event.code == "_:" || event.code == "_") {
      carrier.phonemes.push_back({"_", event.start});
      break;
    }
    carrier.phonemes.push_back(event);
  }
  // CutUnit counts back from the closing "_", so one is added at the end of the sound when no
  // pause event came.
  if (carrier.phonemes.empty() || carrier.phonemes.back().code != "_")
    carrier.phonemes.push_back({"_", static_cast<long>(collected.size())});
  return carrier;
}

std::vector<double> EspeakHalveRate(const std::vector<double>& in) {
  constexpr int Taps = 101;
  static const std::vector<double> kernel = [] {
    std::vector<double> k(Taps);
    double sum = 0;
    for (int i = 0; i < Taps; ++i) {
      const double x = i - (Taps - 1) / 2.0;
      const double cutoff = 5300.0 / EspeakRate;
      const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
      const double phase = 2 * M_PI * i / (Taps - 1);
      const double window = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);  // Blackman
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
      // Centring the kernel cancels its delay: output n matches input 2n, which lets CutUnit halve
      // its cut points. Neighbours outside the input count as zero.
      const long at = static_cast<long>(centre) + i - (Taps - 1) / 2;
      if (at >= 0 && at < static_cast<long>(in.size())) acc += kernel[i] * in[static_cast<std::size_t>(at)];
    }
    out.push_back(acc);
  }
  return out;
}

bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& samples) {
  std::uint8_t header[WavHeaderSize];
  MakeWavHeader(header, static_cast<std::uint32_t>(samples.size()), 11025, 1, 8);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  return static_cast<bool>(out);
}
