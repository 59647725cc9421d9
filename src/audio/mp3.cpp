#include "audio/mp3.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "platform/paths.h"

namespace {

constexpr std::uint16_t PcmFormatTag = 1;
constexpr std::uint16_t MissingToneFrequency = 500;
constexpr unsigned MissingToneMilliseconds = 1000;

// The first 16 bytes of the format chunk.
struct WavFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint32_t bytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

std::uint32_t le32(const std::uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// Chunk names compare case-insensitively ("data", "DATA", "Fmt ").
bool chunkNamed(const std::uint8_t* bytes, const char* name) {
  for (int i = 0; i < 4; ++i) {
    unsigned char c = bytes[i];
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    unsigned char n = static_cast<unsigned char>(name[i]);
    if (n >= 'a' && n <= 'z') n = static_cast<unsigned char>(n - 'a' + 'A');
    if (c != n) return false;
  }
  return true;
}

bool readExactly(std::FILE* file, void* into, std::size_t count) {
  return std::fread(into, 1, count, file) == count;
}

bool skipExactly(std::FILE* file, std::uint32_t count) {
  std::uint8_t scrap[4096];
  while (count > 0) {
    std::size_t piece = std::min<std::size_t>(count, sizeof scrap);
    if (!readExactly(file, scrap, piece)) return false;
    count -= static_cast<std::uint32_t>(piece);
  }
  return true;
}

// Reads up to the first sample: "RIFF", the "fmt " chunk first, then chunks up to "data". No
// pad byte is skipped after a chunk of odd size.
bool readWav(std::FILE* file, WavFormat& format, std::uint32_t& dataSize) {
  std::uint8_t riff[12];
  std::uint8_t chunk[8];
  if (!readExactly(file, riff, sizeof riff) || !chunkNamed(riff, "RIFF")) return false;
  if (!readExactly(file, chunk, sizeof chunk) || !chunkNamed(chunk, "fmt ")) return false;
  const std::uint32_t formatSize = le32(chunk + 4);
  std::uint8_t body[16];
  if (formatSize < sizeof body || !readExactly(file, body, sizeof body) ||
      !skipExactly(file, formatSize - static_cast<std::uint32_t>(sizeof body)))
    return false;
  format = {le16(body), le16(body + 2), le32(body + 4), le32(body + 8), le16(body + 12), le16(body + 14)};
  if (format.tag != PcmFormatTag) return false;
  for (;;) {
    if (!readExactly(file, chunk, sizeof chunk)) return false;
    if (chunkNamed(chunk, "data")) break;
    if (!skipExactly(file, le32(chunk + 4))) return false;
  }
  dataSize = le32(chunk + 4);
  return true;
}

Mp3StreamConfig configFor(const WavFormat& format, int bitRate) {
  Mp3StreamConfig config;
  config.inputRate = static_cast<int>(format.rate);
  config.outputRate = config.inputRate;
  config.mono = format.channels == 1;
  config.bitRate = bitRate;
  config.maximumBitRate = bitRate;
  return config;
}

// Runs one stream over the data; the files stay open for the caller to close.
int encodeData(std::FILE* wav, std::FILE* mp3, const WavFormat& format, std::uint32_t dataSize, int bitRate) {
  std::size_t samplesPerChunk = 0, outputSize = 0;
  Mp3Stream* stream = nullptr;
  int result = Mp3StreamBegin(configFor(format, bitRate), samplesPerChunk, outputSize, stream);
  if (result != 0) return result;
  std::vector<std::int16_t> input(samplesPerChunk);
  std::vector<std::uint8_t> output(outputSize);
  const std::size_t chunkBytes = 2 * samplesPerChunk;
  bool libraryFine = true;
  std::size_t written = 0;
  for (std::uint32_t position = 0; position < dataSize;) {
    const std::size_t bytes = std::min<std::size_t>(chunkBytes, dataSize - position);
    if (!readExactly(wav, input.data(), bytes)) {
      result = Mp3BadWav;
      break;
    }
    int encoded = Mp3StreamEncode(stream, bytes / 2, input.data(), output.data(), written);
    if (encoded != 0) {
      result = encoded;
      libraryFine = false;
      break;
    }
    if (std::fwrite(output.data(), 1, written, mp3) != written) {
      result = Mp3CannotWrite;
      break;
    }
    position += static_cast<std::uint32_t>(bytes);
  }
  // What the library holds is flushed also after a file error: the MP3 keeps every whole frame.
  if (libraryFine) {
    int flushed = Mp3StreamFlush(stream, output.data(), written);
    if (flushed != 0) result = flushed;
    else if (written > 0 && std::fwrite(output.data(), 1, written, mp3) != written) result = Mp3CannotWrite;
  }
  Mp3StreamClose(stream);
  return result;
}

}  // namespace

int Mp3Encode(std::string_view wavName, std::string_view mp3Name, int bitRate) {
  if (!Mp3EncoderAvailable()) return Mp3NoEncoder;
  std::FILE* wav = std::fopen(NativeReadPath(wavName).c_str(), "rb");
  if (!wav) return Mp3BadWav;
  WavFormat format;
  std::uint32_t dataSize = 0;
  if (!readWav(wav, format, dataSize)) {
    std::fclose(wav);
    return Mp3BadWav;
  }
  std::FILE* mp3 = std::fopen(NativePath(mp3Name).c_str(), "wb");
  if (!mp3) {
    std::fclose(wav);
    return Mp3CannotWrite;
  }
  int result = encodeData(wav, mp3, format, dataSize, bitRate);
  std::fclose(wav);
  // Buffered bytes that cannot be written are a failed write too.
  if (std::fclose(mp3) != 0 && result == Mp3Ok) result = Mp3CannotWrite;
  return result;
}

bool Mp3EncoderLoad(std::string_view libraryFile) { return Mp3StreamLoad(libraryFile); }

bool Mp3EncoderAvailable() { return Mp3StreamAvailable(); }

void Mp3EncoderStart(std::string_view libraryFile) {
  if (Mp3EncoderLoad(libraryFile)) return;
  ConsoleTone(MissingToneFrequency);
  ConsoleDelay(MissingToneMilliseconds);
  ConsoleToneStop();
}

void Mp3EncoderFinish() { Mp3StreamUnload(); }
