#include "unit_cut.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "espeak_voice.h"
#include "unit_phonemes.h"

namespace {

constexpr int Rate = 11025;
constexpr long Frame = EspeakRate / 200;       // 5 ms level frames of the carrier
constexpr double LoudDrop = 15;                // dB under the sound's peak where a vowel has ended
constexpr double FadedDrop = 25;               // dB under the lead vowel's peak where it has faded away
constexpr double GlideFrom = 0.5;              // of the vowel before a glide, as separate phonemes
constexpr double DiphthongGlideFrom = 0.35;    // of a diphthong spoken as one phoneme
// A unit that begins with a stop, fricative or affricate rises over 12 ms: cut out of its carrier
// its noise would start at full strength, a burst of high frequencies where the units join. A
// nasal, liquid or tap starts as it is: it goes on from the vowel before, and a rise would break
// the voicing there. A final consonant falls in 3 ms.
constexpr double RiseSamples = Rate * 0.012;
constexpr double FadeSamples = Rate * 0.003;
constexpr double DiphthongShare = 0.6;  // of a unit the synthesizer plays before a diphthong's glide
constexpr long ClosureLongest = EspeakRate / 16;  // a stop's closure kept at most
constexpr double FundamentalQ = 4;   // of the resonance that finds the fundamental
constexpr long ZeroCrossingReach = 3;  // samples from the fundamental's zero crossing to the sound's
constexpr int EndChoices = 4;          // period starts tried for the end of a unit before a glide

double levelDb(const std::vector<double>& x, long from, long count) {
  double sum = 0;
  long n = 0;
  for (long i = std::max(from, 0L); i < from + count && i < static_cast<long>(x.size()); ++i, ++n) sum += x[i] * x[i];
  return 10 * std::log10(n ? sum / static_cast<double>(n) + 1 : 1);
}

// The end of the last frame of [from, to) within LoudDrop of the loudest frame there: where a
// vowel or glide gives way to the closure or weak consonant after it.
long loudEnd(const std::vector<double>& x, long from, long to, double drop = LoudDrop) {
  double peak = 0;
  for (long at = from; at + Frame <= to; at += Frame) peak = std::max(peak, levelDb(x, at, Frame));
  long end = from;
  for (long at = from; at + Frame <= to; at += Frame)
    if (levelDb(x, at, Frame) >= peak - drop) end = at + Frame;
  return end;
}

// The pitch period in samples of the 11025 Hz sound between from and to (10 ms when unclear).
long pitchPeriod(const std::vector<double>& x, long from, long to) {
  long best = Rate / 100;
  double bestScore = 0.3;
  for (long lag = Rate / 400; lag <= Rate / 70; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (long i = from; i + lag < to; ++i) {
      xy += x[i] * x[i + lag];
      xx += x[i] * x[i];
      yy += x[i + lag] * x[i + lag];
    }
    const double score = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

// The moments where a new pitch period begins, the same moment of the period in every unit:
// the upward zero crossings of the fundamental alone (a resonance at the carrier's pitch, run
// forwards and backwards so that its phase is the voice's own), each moved to the sound's own
// upward zero crossing nearest to it so that a cut there makes no step. Two units cut at these
// points meet as two periods of one voice.
std::vector<long> periodStarts(const std::vector<double>& x, long period) {
  const double w = 2 * M_PI / static_cast<double>(period);
  const double alpha = std::sin(w) / (2 * FundamentalQ);
  const double b0 = alpha / (1 + alpha), b2 = -b0, a1 = -2 * std::cos(w) / (1 + alpha), a2 = (1 - alpha) / (1 + alpha);
  const auto resonate = [&](std::vector<double>& v) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& value : v) {
      const double y = b0 * value + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = value;
      y2 = y1;
      y1 = y;
      value = y;
    }
  };
  std::vector<double> f = x;
  resonate(f);
  std::reverse(f.begin(), f.end());
  resonate(f);
  std::reverse(f.begin(), f.end());
  const long size = static_cast<long>(x.size());
  const auto upward = [&](const std::vector<double>& v, long i) { return v[i - 1] <= 0 && v[i] > 0; };
  std::vector<long> starts;
  for (long i = 1; i < size; ++i) {
    if (!upward(f, i)) continue;
    long best = i;
    for (long d = 0; d <= ZeroCrossingReach; ++d) {
      if (i - d >= 1 && upward(x, i - d)) { best = i - d; break; }
      if (i + d < size && upward(x, i + d)) { best = i + d; break; }
    }
    starts.push_back(best);
  }
  return starts;
}

// The last period start at or before the point (the point itself when there is none).
long periodStartBefore(const std::vector<long>& starts, long point) {
  const auto after = std::upper_bound(starts.begin(), starts.end(), point);
  return after == starts.begin() ? point : *std::prev(after);
}

// A consonant-vowel unit before a diphthong's glide is played cut to 60 % of its length, at
// whatever sample that falls on. Of the last period starts, the end is the one that puts that
// cut nearest to a period start, so that the shortened unit meets the glide's first period as
// its own next period would; played whole, it ends on a period start all the same.
long endForShortening(const std::vector<long>& starts, long first, long last) {
  const auto miss = [&](long end) {
    const long cut = first + std::lround(DiphthongShare * static_cast<double>(end - first));
    const auto next = std::lower_bound(starts.begin(), starts.end(), cut);
    long nearest = std::numeric_limits<long>::max();
    if (next != starts.end()) nearest = *next - cut;
    if (next != starts.begin()) nearest = std::min(nearest, cut - *std::prev(next));
    return nearest;
  };
  long best = last;
  auto at = std::upper_bound(starts.begin(), starts.end(), last);
  for (int tried = 0; tried < EndChoices && at != starts.begin(); ++tried) {
    const long end = *--at;
    if (end <= first) break;
    if (miss(end) < miss(best)) best = end;
  }
  return best;
}

}  // namespace

std::vector<std::uint8_t> CutUnit(const std::string& name, int wordsPerMinute) {
  const UnitPhones unit = UnitPhonemes(name);
  if (unit.codes.empty()) return std::vector<std::uint8_t>(100, 128);
  const bool consonantEnd = unit.last == UnitEdge::Consonant;
  const std::string lead = unit.first == UnitEdge::Vowel ? "" : "&";
  const std::string trail = consonantEnd ? (unit.codes.find('\'') == std::string::npos ? "'&" : "&") : "t&";
  const EspeakCarrier carrier = EspeakSayCarrier(lead + unit.codes + trail, wordsPerMinute);
  const std::vector<double>& x = carrier.samples;
  const auto& p = carrier.phonemes;  // lead, the unit's own, trail, then "_"
  const long leadCount = lead.empty() ? 0 : 1, trailCount = consonantEnd ? 1 : 2;
  const long count = static_cast<long>(p.size());
  if (count < leadCount + trailCount + 2) return std::vector<std::uint8_t>(100, 128);
  const long ownFirst = leadCount, trailFirst = count - 1 - trailCount;
  const long unitOnset = p[ownFirst].start, trailOnset = p[trailFirst].start;

  long start = unitOnset;
  if (unit.vowelThenGlide) {
    const long glide = trailFirst - ownFirst >= 2 ? p[ownFirst + 1].start : -1;
    start = glide > unitOnset ? unitOnset + std::lround(GlideFrom * static_cast<double>(glide - unitOnset))
                              : unitOnset + std::lround(DiphthongGlideFrom *
                                                        static_cast<double>(loudEnd(x, unitOnset, trailOnset) - unitOnset));
  } else if (!lead.empty()) {
    // A voiceless stop's closure sits at the end of the lead vowel's phoneme, a voiced one's
    // murmur in the stop's own: the unit begins where the lead vowel has faded away, so that it
    // keeps the closure and brings no trace of the vowel.
    start = std::clamp(loudEnd(x, p[0].start, unitOnset, FadedDrop), unitOnset - ClosureLongest, unitOnset);
  }
  // A final vowel or glide ends where it gives way to the closure of the carrier's "t".
  const long end = consonantEnd ? trailOnset : loudEnd(x, p[trailFirst - 1].start, trailOnset);

  const double gain = EspeakGainToCommonLevel(x);
  const std::vector<double> half = EspeakHalveRate(x);
  const long from = start / 2, to = std::min(end / 2, static_cast<long>(half.size()) - 1);
  if (to <= from) return std::vector<std::uint8_t>(100, 128);
  const std::vector<long> starts = periodStarts(half, pitchPeriod(half, 0, static_cast<long>(half.size())));
  const long first = periodStartBefore(starts, from);
  const long last = unit.last == UnitEdge::Vowel ? endForShortening(starts, first, periodStartBefore(starts, to))
                                                 : periodStartBefore(starts, to);
  const bool fadeIn = unit.noisyStart;
  std::vector<std::uint8_t> out;
  for (long i = first; i < std::max(last, first + 1); ++i) {
    const double fade = std::min({1.0, fadeIn ? static_cast<double>(i - first + 1) / RiseSamples : 1.0,
                                  consonantEnd ? static_cast<double>(last - i) / FadeSamples : 1.0});
    out.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(half[i] * gain * fade / 256.0) + 128, 1L, 255L)));
  }
  return out;
}
