#pragma once
// A small synthetic diphone voice for the synthesizer's tests: phonemes "_" (silence), "a" and
// "i" (pulse trains at 100 Hz through two resonances each), "s" (noise); every pair of them is
// a diphone of two 50 ms halves, with pitch marks on the pulses and every 5 ms in noise and
// silence.

#include <filesystem>
#include <string>
#include <vector>

#include "mbrola/database.h"

inline constexpr int TestVoicePitch = 100;
inline constexpr int TestVoiceHalf = 800;  // samples per half diphone

DiphoneDatabase TestVoice(const std::vector<std::string>& phonemes = {"_", "a", "i", "s"});
// A fresh folder for one test under the test scratch area; removed by the caller.
std::filesystem::path TestFolder(const std::string& name);
// Writes the test voice there and answers its path.
std::string WriteTestVoice(const std::filesystem::path& folder,
                           const std::vector<std::string>& phonemes = {"_", "a", "i", "s"});
