#pragma once
// Test helpers for sound: a throw-away home for the data root and settings, WAV files written
// byte by byte (independently of the code under test), and the instant playback device.

#include <cstdint>
#include <string>
#include <vector>

// Points TECORA_ROOT, XDG_CONFIG_HOME and TECORA_SYSDIR at a fresh folder under
// TECORA_TEST_SCRATCH (or the system temporary folder) and returns it.
std::string SoundScratchHome(const std::string& name);

// A canonical 44-byte-header WAV image holding data; extraChunk, when not empty, is placed as
// a "LIST" chunk between "fmt " and "data".
std::vector<std::uint8_t> TestWavImage(int rate, int bits, int channels,
                                       const std::vector<std::uint8_t>& data,
                                       const std::vector<std::uint8_t>& extraChunk = {});
void WriteTestFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> Ramp(std::size_t count);  // bytes 0, 1, 2, ... (mod 251)
