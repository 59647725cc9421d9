#pragma once
// Measures speech the way a listener's ear would check it: the pitch of a stretch of samples by
// normalised autocorrelation, and its loudness.

#include <cstddef>
#include <cstdint>
#include <vector>

// The fundamental frequency (Hz) of samples[begin, end) between lowest and highest Hz, or 0 when
// the stretch is not periodic enough to be voiced.
double MeasurePitch(const std::vector<std::int16_t>& samples, std::size_t begin, std::size_t end, int rate,
                    double lowest = 60, double highest = 400);
double MeasureRms(const std::vector<std::int16_t>& samples, std::size_t begin, std::size_t end);
