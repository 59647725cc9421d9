#pragma once
// Pitch marks of a carrier at 16000 Hz: one voiced mark on every glottal pulse (the peak of
// each period, found period by period), and unvoiced marks every 5 ms elsewhere.

#include <cstdint>
#include <vector>

#include "mbrola/database.h"

struct MarkedCarrier {
  std::vector<PitchMark> marks;     // positions in the carrier, increasing
  std::vector<double> voicedPitch;  // the pitch (Hz) of each voiced analysis frame
};

// expectedPitch (Hz): the carriers' flat pitch, searched within a quarter of it; 0 searches
// the whole range of voices (60 to 300 Hz).
MarkedCarrier PlacePitchMarks(const std::vector<std::int16_t>& samples, double expectedPitch);
