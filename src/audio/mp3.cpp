#include "audio/mp3.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "platform/paths.h"
#include "platform/wav.h"

namespace {

constexpr int PcmFormatTag = 1;
constexpr std::uint16_t MissingToneFrequency = 500;
constexpr unsigned MissingToneMilliseconds = 1000;

bool readExactly(std::FILE* file, void* into, std::size_t count) {
  return std::fread(into, 1, count, file) == count;
}

// "RIFF", the "fmt " chunk first (chunk names in any case), then chunks up to "data"; only PCM.
bool readWav(std::FILE* file, WavFormat& format, std::uint32_t& dataSize) {
  return WavReadHeader(file, format, dataSize) && format.tag == PcmFormatTag;
}

Mp3StreamConfig configFor(const WavFormat& format, int bitRate) {
  Mp3StreamConfig config;
  config.inputRate = format.rate;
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
