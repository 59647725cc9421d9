#pragma once
// Cuts one unit of the diphone voice out of a carrier utterance spoken by espeak-ng, as the
// voice pack's builder describes (voicepack.cpp): from connected speech at a flat pitch, at the
// points where the synthesizer joins it to its neighbours, on zero crossings at pitch-period
// boundaries, at the common level. Needs EspeakStart.

#include <cstdint>
#include <string>
#include <vector>

// The unit's 11025 Hz unsigned 8-bit samples; a short silence when the name says nothing.
std::vector<std::uint8_t> CutUnit(const std::string& name, int wordsPerMinute);
