#pragma once
// Test helpers for sound: WAV files written byte by byte, independently of the code under test.

#include <cstdint>
#include <string>
#include <vector>

// A canonical 44-byte-header WAV image holding data; extraChunk, when not empty, is placed as
// a "LIST" chunk between "fmt " and "data".
std::vector<std::uint8_t> TestWavImage(int rate, int bits, int channels,
                                       const std::vector<std::uint8_t>& data,
                                       const std::vector<std::uint8_t>& extraChunk = {});
void WriteTestFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> Ramp(std::size_t count);  // bytes 0, 1, 2, ... (mod 251)
