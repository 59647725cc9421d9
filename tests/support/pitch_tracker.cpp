/*
 * Measures the pitch and loudness of a stretch of samples, the pitch by comparing the signal with
 * itself shifted by each candidate period. Both functions cut the end to the buffer and answer 0
 * when there is nothing to measure.
 */
#include "support/pitch_tracker.h"

#include <algorithm>
#include <cmath>

double MeasurePitch(const std::vector<std::int16_t>& samples, std::size_t begin, std::size_t end, int rate,
                    double lowest, double highest) {
  end = std::min(end, samples.size());
  // A lag is a period in samples, so the highest pitch gives the shortest: at 16000 Hz, 80 to 400
  // Hz means lags 200 to 40.
  const long minLag = static_cast<long>(rate / highest);
  const long maxLag = static_cast<long>(rate / lowest);
  if (end <= begin || static_cast<long>(end - begin) < 2 * maxLag) return 0;
  const long n = static_cast<long>(end - begin) - maxLag;
  const std::int16_t* x = samples.data() + begin;
  auto correlation = [&](long lag) {
    double xy = 0, xx = 0, yy = 0;
    for (long i = 0; i < n; ++i) {
      xy += double(x[i]) * x[i + lag];
      xx += double(x[i]) * x[i];
      yy += double(x[i + lag]) * x[i + lag];
    }
    // Dividing by both energies makes the result independent of loudness: 1 is an exact repeat,
    // and silence gives 0.
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
  };
  std::vector<double> r(static_cast<std::size_t>(maxLag + 2), 0.0);
  for (long lag = minLag; lag <= maxLag + 1; ++lag) r[static_cast<std::size_t>(lag)] = correlation(lag);
  // The first strong peak: the shortest lag whose correlation comes near the best one, so that
  // a period is not mistaken for two.
  const double best = *std::max_element(r.begin() + minLag, r.begin() + maxLag + 1);
  if (best < 0.5) return 0;
  for (long lag = minLag + 1; lag <= maxLag; ++lag) {
    const double c = r[static_cast<std::size_t>(lag)];
    if (c >= 0.85 * best && c >= r[static_cast<std::size_t>(lag - 1)] && c >= r[static_cast<std::size_t>(lag + 1)]) {
      // Parabolic interpolation of the peak for a fractional period.
      const double a = r[static_cast<std::size_t>(lag - 1)], b = c, d = r[static_cast<std::size_t>(lag + 1)];
      const double denominator = a - 2 * b + d;
      // With a = 0.8, b = 0.9, d = 0.84 the shift is 0.125: lag 100 becomes 100.125, or 159.8 Hz
      // at 16000.
      const double shift = denominator != 0 ? 0.5 * (a - d) / denominator : 0;
      return rate / (lag + shift);
    }
  }
  return 0;
}

double MeasureRms(const std::vector<std::int16_t>& samples, std::size_t begin, std::size_t end) {
  end = std::min(end, samples.size());
  if (end <= begin) return 0;
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(end - begin));
}
