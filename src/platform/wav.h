#pragma once
// WAV sound: the canonical 44-byte PCM header, and walking the RIFF chunks of a file or of an
// image in memory up to the sound data. Used by every module that writes or reads sound.

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr std::size_t WavHeaderSize = 44;

struct WavFormat {
  int rate = 0;
  int bits = 0;
  int channels = 0;
  int tag = 0;  // the format tag: 1 is PCM
};

// Fills the canonical 44-byte PCM header for dataSize bytes of samples.
void MakeWavHeader(std::uint8_t header[WavHeaderSize], std::uint32_t dataSize, std::uint32_t sampleRate,
                   std::uint16_t channels, std::uint16_t bitsPerSample);

// Reads a file's header: "RIFF", then a "fmt " chunk of at least 16 bytes, then chunks skipped
// up to "data". The file is left at its first data byte; false when any of that is missing.
bool WavReadHeader(std::FILE* file, WavFormat& format, std::uint32_t& dataSize);

// Skips the chunks after the 12-byte "RIFF" header up to "data", whatever comes first; the
// file is left at its first data byte. False when there is no data chunk.
bool WavSkipToData(std::FILE* file, std::uint32_t& dataSize);

// An image of size bytes: the format from the "fmt " chunk at offset 12, and the data chunk
// found by walking the chunks after it; a data chunk that claims more than the image holds is
// cut to what is there. False when the image is not "RIFF" with "fmt " at 12 or holds no data
// chunk.
bool WavFindImageData(const std::uint8_t* image, std::size_t size, WavFormat& format, std::size_t& dataOffset,
                      std::size_t& dataLength);
