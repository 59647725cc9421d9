/*
 * Writes the fixed PCM header and finds the sound data in WAV files and memory images. Both
 * readers walk the chunks, each an 8-byte header of name and length followed by its body, until
 * "data" turns up. The file functions move the file position and so must be given a file at its
 * start; the image function works with offsets and checks them against the size. Numbers are put
 * together byte by byte, whatever the byte order of the machine.
 */
#include "platform/wav.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/text.h"

namespace {

constexpr std::size_t RiffHeaderSize = 12;
constexpr std::size_t ChunkHeaderSize = 8;
constexpr std::size_t FormatBodyNeeded = 16;

std::uint32_t le32(const std::uint8_t* p) {
  // The top byte is widened to unsigned before the shift, as a value of 128 or more would run into
  // the sign bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
int le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// Chunk names are compared without regard to case, as files from other programs vary.
bool chunkIs(const std::uint8_t* chunk, std::string_view name) {
  return EqualIgnoringCase(std::string_view(reinterpret_cast<const char*>(chunk), 4), name);
}

// Rate, bits, channels and tag from the first 16 bytes of a "fmt " chunk's body.
WavFormat formatOf(const std::uint8_t* body) {
  // In the order of WavFormat's fields: rate at offset 4, bits at 14, channels at 2, tag at 0.
  return {static_cast<int>(le32(body + 4)), le16(body + 14), le16(body + 2), le16(body)};
}

bool readExactly(std::FILE* file, std::uint8_t* into, std::size_t count) {
  return std::fread(into, 1, count, file) == count;
}

// Seeking past the end of a file succeeds, so a chunk that claims too much shows up only at the
// next read.
bool skip(std::FILE* file, std::uint32_t count) { return std::fseek(file, static_cast<long>(count), SEEK_CUR) == 0; }

// Needs the file at the start of a chunk and leaves it at the first data byte. A file without
// "data" ends the loop when a header can no longer be read in full.
bool skipChunksToData(std::FILE* file, std::uint32_t& dataSize) {
  std::uint8_t chunk[ChunkHeaderSize];
  for (;;) {
    if (!readExactly(file, chunk, sizeof chunk)) return false;
    if (chunkIs(chunk, "data")) break;
    if (!skip(file, le32(chunk + 4))) return false;
  }
  dataSize = le32(chunk + 4);
  return true;
}

}  // namespace

void MakeWavHeader(std::uint8_t header[WavHeaderSize], std::uint32_t dataSize, std::uint32_t sampleRate,
                   std::uint16_t channels, std::uint16_t bitsPerSample) {
  auto put32 = [&](int at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  auto put16 = [&](int at, std::uint16_t value) {
    header[at] = static_cast<std::uint8_t>(value);
    header[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  auto tag = [&](int at, const char* name) { std::memcpy(header + at, name, 4); };
  tag(0, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 bytes of samples give
  // 1036.
  put32(4, dataSize + 36);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, channels);
  put32(24, sampleRate);
  // Bytes per second: 22050 samples of 16-bit mono give 44100.
  put32(28, sampleRate * channels * (bitsPerSample / 8));
  // One sample frame; 1 for the 8-bit mono sound the voice uses.
  put16(32, static_cast<std::uint16_t>(channels * (bitsPerSample / 8)));
  put16(34, bitsPerSample);
  tag(36, "data");
  put32(40, dataSize);
}

bool WavReadHeader(std::FILE* file, WavFormat& format, std::uint32_t& dataSize) {
  std::uint8_t riff[RiffHeaderSize];
  std::uint8_t chunk[ChunkHeaderSize];
  std::uint8_t body[FormatBodyNeeded];
  if (!readExactly(file, riff, sizeof riff) || !chunkIs(riff, "RIFF")) return false;
  if (!readExactly(file, chunk, sizeof chunk) || !chunkIs(chunk, "fmt ")) return false;
  std::uint32_t formatSize = le32(chunk + 4);
  if (formatSize < sizeof body) return false;  // too short to hold rate, bits and channels
  // Skips what the format chunk holds beyond the 16 bytes used; a chunk of 18 leaves 2.
  if (!readExactly(file, body, sizeof body) || !skip(file, formatSize - sizeof body)) return false;
  format = formatOf(body);
  return skipChunksToData(file, dataSize);
}

// Unlike WavReadHeader it treats "fmt " as one more chunk to pass over.
bool WavSkipToData(std::FILE* file, std::uint32_t& dataSize) {
  std::uint8_t riff[RiffHeaderSize];
  if (!readExactly(file, riff, sizeof riff) || !chunkIs(riff, "RIFF")) return false;
  return skipChunksToData(file, dataSize);
}

bool WavFindImageData(const std::uint8_t* image, std::size_t size, WavFormat& format, std::size_t& dataOffset,
                      std::size_t& dataLength) {
  constexpr std::size_t formatStart = RiffHeaderSize + ChunkHeaderSize;
  // At least 36 bytes must be there before the format fields are read.
  if (image == nullptr || size < formatStart + FormatBodyNeeded || !chunkIs(image, "RIFF") ||
      !chunkIs(image + RiffHeaderSize, "fmt "))
    return false;
  format = formatOf(image + formatStart);
  // Offset 16 holds the length of the "fmt " body, so the usual 16 puts the next chunk at 20 + 16
  // = 36. Positions are 64-bit so that a huge claimed length cannot wrap around and lead back into
  // the image.
  std::uint64_t position = formatStart + static_cast<std::uint64_t>(le32(image + 16));
  while (position + ChunkHeaderSize <= size) {
    const std::uint8_t* chunk = image + position;
    std::uint64_t bodyStart = position + ChunkHeaderSize;
    std::uint64_t length = le32(chunk + 4);
    if (chunkIs(chunk, "data")) {
      dataOffset = static_cast<std::size_t>(bodyStart);
      // In a 100-byte image with data from offset 44, a claim of 1000 is cut to 56.
      dataLength = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - bodyStart));
      return true;
    }
    position = bodyStart + length;
  }
  return false;
}
