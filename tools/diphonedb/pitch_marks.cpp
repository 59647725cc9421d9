#include "pitch_marks.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Rate = DatabaseSampleRate;
constexpr long Hop = 80;             // 5 ms between analysis frames and unvoiced marks
constexpr long Window = 480;         // 30 ms analysed per frame
constexpr long ShortestPeriod = Rate / 300;
constexpr long LongestPeriod = Rate / 60;

struct LagRange {
  long shortest, longest;
};
constexpr double VoicedCorrelation = 0.6;
constexpr double QuietRms = 200;

// The period of the frame starting at start, in samples, or 0 when it is not voiced.
long framePeriod(const std::vector<std::int16_t>& x, long start, LagRange lags) {
  const long n = static_cast<long>(x.size());
  if (start + Window + lags.longest > n) return 0;
  double energy = 0;
  for (long i = start; i < start + Window; ++i) energy += double(x[i]) * x[i];
  if (std::sqrt(energy / Window) < QuietRms) return 0;
  double best = 0;
  long bestLag = 0;
  for (long lag = lags.shortest; lag <= lags.longest; ++lag) {
    double xy = 0, yy = 0;
    for (long i = start; i < start + Window; ++i) {
      xy += double(x[i]) * x[i + lag];
      yy += double(x[i + lag]) * x[i + lag];
    }
    const double r = yy > 0 ? xy / std::sqrt(energy * yy) : 0;
    if (r > best) {
      best = r;
      bestLag = lag;
    }
  }
  // Prefer the shortest lag nearly as good: the period, not a multiple of it.
  if (best < VoicedCorrelation) return 0;
  for (long divisor = 4; divisor >= 2; --divisor) {
    const long lag = bestLag / divisor;
    if (lag < lags.shortest) continue;
    double xy = 0, yy = 0;
    for (long i = start; i < start + Window; ++i) {
      xy += double(x[i]) * x[i + lag];
      yy += double(x[i + lag]) * x[i + lag];
    }
    if (yy > 0 && xy / std::sqrt(energy * yy) > 0.9 * best) return lag;
  }
  return bestLag;
}

long peakBetween(const std::vector<std::int16_t>& x, long from, long to) {
  from = std::max(from, 0L);
  to = std::min(to, static_cast<long>(x.size()));
  long best = from;
  for (long i = from; i < to; ++i)
    if (x[i] > x[best]) best = i;
  return best;
}

}  // namespace

MarkedCarrier PlacePitchMarks(const std::vector<std::int16_t>& x, double expectedPitch) {
  const long n = static_cast<long>(x.size());
  const LagRange lags = expectedPitch > 0 ? LagRange{std::lround(Rate / (expectedPitch * 1.25)), std::lround(Rate / (expectedPitch * 0.8))}
                                          : LagRange{ShortestPeriod, LongestPeriod};
  std::vector<long> periods;
  // Frames near the ends are judged on the nearest window that fits whole: the end of a diphone
  // is the steady middle of its second phoneme, not the start of a pause. A frame whose window
  // reaches over a border (a vowel running into a stop's closure) is voiced when the stretch
  // just before it or just after it is.
  const long lastStart = std::max(0L, n - Window - lags.longest);
  const long span = Window + lags.longest;
  for (long at = 0; at < n; at += Hop) {
    long period = 0;
    for (long start : {at - Window / 2, at - span, at}) {
      period = framePeriod(x, std::clamp(start, 0L, lastStart), lags);
      if (period) break;
    }
    periods.push_back(period);
  }
  MarkedCarrier result;
  for (long period : periods)
    if (period) result.voicedPitch.push_back(static_cast<double>(Rate) / period);
  auto periodAt = [&](long position) { return periods[static_cast<std::size_t>(std::clamp(position / Hop, 0L, static_cast<long>(periods.size()) - 1))]; };

  long last = -1;
  long lastPeriod = 0;  // of the last mark when it was voiced
  long next = 0;
  while (next < n && !periods.empty()) {
    const long period = periodAt(next);
    long position = next;
    if (period) {
      // On a pulse train: the peak one period after the last pulse; at its start, the
      // highest peak of the first period.
      position = lastPeriod ? peakBetween(x, last + 3 * period / 4, last + 5 * period / 4 + 1)
                            : peakBetween(x, next, next + period);
      if (position <= last) position = last + 1;
      if (position >= n) break;
    }
    result.marks.push_back({static_cast<std::uint32_t>(position), period != 0});
    last = position;
    lastPeriod = period;
    next = position + (period ? period : Hop);
  }
  return result;
}
