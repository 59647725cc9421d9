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

// A folder of recordings for the voice's tests: each key ("_65", "_vinte") becomes key.wav,
// 11025 Hz 8-bit mono, of sampleCount samples all equal to a value of its own (1 .. 127), so a
// played block tells which recording it came from.
class TestRecordings {
 public:
  // folder: a native path; keys: at most 127.
  TestRecordings(const std::string& folder, const std::vector<std::string>& keys,
                 std::size_t sampleCount = 200);
  std::uint8_t ValueOf(const std::string& key) const;
  std::vector<std::uint8_t> DataOf(const std::string& key) const;
  // The recordings each played block starts with, in order; "?" for a block of none of them.
  std::vector<std::string> Played() const;

 private:
  std::vector<std::string> keys_;
  std::size_t sampleCount_;
};
