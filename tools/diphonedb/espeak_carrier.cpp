/*
 * Has espeak-ng speak phoneme mnemonics and returns the sound at 16 kHz with the start of each
 * phoneme. CarrierStart must succeed before CarrierSpeak is used. CarrierSpeak empties two
 * file-level buffers, which the callback collect fills during synthesis, then converts samples and
 * positions to the target rate. Because the buffers are shared, only one carrier can be spoken at
 * a time.
 */
#include "espeak_carrier.h"

#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int SourceRate = 22050;
constexpr int TargetRate = 16000;

std::vector<short> collected;
std::vector<CarrierPhoneme> events;  // positions at the source rate

int collect(short* samples, int count, espeak_EVENT* event) {
  if (samples && count > 0) collected.insert(collected.end(), samples, samples + count);
  for (; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type != espeakEVENT_PHONEME) continue;
    // The event's name may fill its array without a terminator; the extra zeroed byte guarantees
    // one.
    char name[sizeof event->id.string + 1] = {};
    std::memcpy(name, event->id.string, sizeof event->id.string);
    // ";" marks palatalisation of the phoneme before it; pauses end the carrier.
    if (std::strcmp(name, ";") == 0) continue;
    events.push_back({name, event->sample});
  }
  // Zero tells espeak-ng to go on; any other value would stop the synthesis.
  return 0;
}

// Windowed-sinc resampling from 22050 to 16000 Hz, low-passed below the new Nyquist rate.
std::vector<std::int16_t> resample(const std::vector<short>& in) {
  constexpr int HalfTaps = 24;
  constexpr double Cutoff = 7600.0 / SourceRate;  // cycles per source sample
  const double step = static_cast<double>(SourceRate) / TargetRate;
  const std::size_t count = static_cast<std::size_t>(static_cast<double>(in.size()) / step);
  std::vector<std::int16_t> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) * step;
    const long centre = static_cast<long>(t);
    double sum = 0;
    for (long k = centre - HalfTaps + 1; k <= centre + HalfTaps; ++k) {
      // Samples beyond either end count as silence.
      if (k < 0 || k >= static_cast<long>(in.size())) continue;
      const double x = t - static_cast<double>(k);
      // At x = 0 the formula would divide zero by zero, so its limit is used.
      const double sinc = x == 0 ? 2 * Cutoff : std::sin(2 * M_PI * Cutoff * x) / (M_PI * x);
      const double window = 0.5 + 0.5 * std::cos(M_PI * x / HalfTaps);
      sum += in[static_cast<std::size_t>(k)] * sinc * window;
    }
    // The filter can overshoot full scale, so the sum is clamped before narrowing.
    out[n] = static_cast<std::int16_t>(std::lround(std::fmax(-32768, std::fmin(32767, sum))));
  }
  return out;
}

}  // namespace

bool CarrierStart(int wordsPerMinute, int pitch) {
  // The call returns the sample rate, or an error value, so one comparison covers both a failure
  // and an unexpected rate.
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS) != SourceRate)
    return false;
  espeak_SetSynthCallback(collect);
  if (espeak_SetVoiceByName("pt-br") != EE_OK) return false;
  espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
  espeak_SetParameter(espeakPITCH, pitch, 0);
  espeak_SetParameter(espeakRANGE, 0, 0);  // a flat pitch
  return true;
}

Carrier CarrierSpeak(const std::string& codes) {
  collected.clear();
  events.clear();
  const std::string text = "[[" + codes + "]]";
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakPHONEMES, nullptr,
               nullptr);
  espeak_Synchronize();
  Carrier carrier;
  carrier.samples = resample(collected);
  for (const CarrierPhoneme& event : events) {
    if (event.code == "_:" || event.code == "_") continue;
    // Positions must follow the resampled sound: 11025 becomes 8000.
    carrier.phonemes.push_back({event.code, event.start * TargetRate / SourceRate});
  }
  // The end of the speech, where the closing pause begins, closes the last phoneme.
  for (const CarrierPhoneme& event : events)
    if (event.code == "_:") {
      // The callers in diphonedb expect this "_" as the last entry.
      carrier.phonemes.push_back({"_", event.start * TargetRate / SourceRate});
      break;
    }
  return carrier;
}
