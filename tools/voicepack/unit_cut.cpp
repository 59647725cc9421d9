#include "unit_cut.h"

#include <algorithm>
#include <cmath>

#include "espeak_voice.h"
#include "unit_phonemes.h"

namespace {

constexpr int Rate = 11025;
constexpr long Frame = EspeakRate / 200;       // 5 ms level frames of the carrier
constexpr double LoudDrop = 15;                // dB under the sound's peak where a vowel has ended
constexpr double GlideFrom = 0.5;              // of the vowel before a glide, as separate phonemes
constexpr double DiphthongGlideFrom = 0.35;    // of a diphthong spoken as one phoneme
constexpr double CommonLevel = 0.2 * 32768;    // RMS of each carrier's loudest 20 ms
// A unit that begins with a consonant rises over 12 ms: cut out of its carrier it would start at
// full strength, a burst of high frequencies where the units join. A final consonant falls in 3.
constexpr double RiseSamples = Rate * 0.012;
constexpr double FadeSamples = Rate * 0.003;
constexpr double DiphthongShare = 0.6;  // of a unit the synthesizer plays before a diphthong's glide
constexpr long ClosureLongest = EspeakRate / 16;  // a stop's closure kept at most

double levelDb(const std::vector<double>& x, long from, long count) {
  double sum = 0;
  long n = 0;
  for (long i = std::max(from, 0L); i < from + count && i < static_cast<long>(x.size()); ++i, ++n) sum += x[i] * x[i];
  return 10 * std::log10(n ? sum / static_cast<double>(n) + 1 : 1);
}

// The end of the last frame of [from, to) within LoudDrop of the loudest frame there: where a
// vowel or glide gives way to the closure or weak consonant after it.
long loudEnd(const std::vector<double>& x, long from, long to) {
  double peak = 0;
  for (long at = from; at + Frame <= to; at += Frame) peak = std::max(peak, levelDb(x, at, Frame));
  long end = from;
  for (long at = from; at + Frame <= to; at += Frame)
    if (levelDb(x, at, Frame) >= peak - LoudDrop) end = at + Frame;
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

// The upward zero crossing before the strongest moment (the glottal pulse) of the period that
// ends at the point: the same place in every period of every unit, so that two units meet
// without a step or a broken period.
long periodBoundary(const std::vector<double>& x, long point, long period) {
  point = std::clamp(point, 1L, static_cast<long>(x.size()) - 1);
  const auto energyAround = [&x](long i) {
    double sum = 0;
    for (long j = std::max(i - 2, 0L); j <= std::min(i + 2, static_cast<long>(x.size()) - 1); ++j) sum += x[j] * x[j];
    return sum;
  };
  long peak = point;
  for (long i = std::max(point - period, 1L); i <= point; ++i)
    if (energyAround(i) > energyAround(peak)) peak = i;
  for (long i = peak; i > std::max(point - 2 * period, 1L); --i)
    if (x[i - 1] <= 0 && x[i] > 0) return i;
  return point;
}

// A consonant-vowel unit before a diphthong's glide is played cut to 60 % of its length, at
// whatever sample that falls on. Of the upward zero crossings in the last two periods, the end
// is the one that puts that cut nearest to a period boundary, so the shortened unit meets the
// glide's first period as its own next period would.
long endForShortening(const std::vector<double>& x, long first, long last, long period) {
  const auto miss = [&](long end) {
    const long cut = first + std::lround(DiphthongShare * static_cast<double>(end - first));
    return std::abs(periodBoundary(x, cut + period / 2, period) - cut);
  };
  long best = last;
  for (long e = std::max(last - 2 * period, first + 2); e < last; ++e)
    if (x[e - 1] <= 0 && x[e] > 0 && miss(e) < miss(best)) best = e;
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
    // A stop's closure sits at the end of the lead vowel's phoneme: the unit begins where the
    // lead vowel has faded.
    start = std::clamp(loudEnd(x, p[0].start, unitOnset), unitOnset - ClosureLongest, unitOnset);
  }
  // A final vowel or glide ends where it gives way to the closure of the carrier's "t".
  const long end = consonantEnd ? trailOnset : loudEnd(x, p[trailFirst - 1].start, trailOnset);

  double loudest = 1;
  for (long at = 0; at + 4 * Frame <= static_cast<long>(x.size()); at += Frame)
    loudest = std::max(loudest, levelDb(x, at, 4 * Frame));
  const double gain = CommonLevel / std::pow(10.0, loudest / 20);
  const std::vector<double> half = EspeakHalveRate(x);
  const long from = start / 2, to = std::min(end / 2, static_cast<long>(half.size()) - 1);
  if (to <= from) return std::vector<std::uint8_t>(100, 128);
  const long period = pitchPeriod(half, from, to);
  const long first = periodBoundary(half, from, period);
  const long last = unit.last == UnitEdge::Vowel ? endForShortening(half, first, periodBoundary(half, to, period), period)
                                                 : periodBoundary(half, to, period);
  const bool fadeIn = unit.first != UnitEdge::Vowel;
  std::vector<std::uint8_t> out;
  for (long i = first; i < std::max(last, first + 1); ++i) {
    const double fade = std::min({1.0, fadeIn ? static_cast<double>(i - first + 1) / RiseSamples : 1.0,
                                  consonantEnd ? static_cast<double>(last - i) / FadeSamples : 1.0});
    out.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(half[i] * gain * fade / 256.0) + 128, 1L, 255L)));
  }
  return out;
}
