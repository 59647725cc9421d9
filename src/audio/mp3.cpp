#include "audio/mp3.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

Mp3StreamConfig configFor(int samplesPerSecond, int channels, int bitRate) {
  Mp3StreamConfig config;
  config.inputRate = samplesPerSecond;
  config.outputRate = config.inputRate;
  config.mono = channels == 1;
  config.bitRate = bitRate;
  config.maximumBitRate = bitRate;
  return config;
}

// One stream writing its frames to one file. Sample bytes come in runs of any length and are
// encoded a chunk (what one encoder call takes) at a time; the first failure ends the encoding.
struct Encoding {
  Mp3Stream* stream = nullptr;
  std::FILE* file = nullptr;
  std::size_t chunkBytes = 0;
  std::size_t frameBytes = 0;         // one sample of every channel
  std::vector<std::uint8_t> pending;  // bytes waiting for a whole chunk
  std::vector<std::int16_t> input;
  std::vector<std::uint8_t> output;
  int result = Mp3Ok;
  bool libraryFine = true;  // after a library failure nothing more is given to it
};

int encodingBegin(Encoding& encoding, const Mp3StreamConfig& config, std::FILE* file) {
  std::size_t samplesPerChunk = 0, outputSize = 0;
  const int result = Mp3StreamBegin(config, samplesPerChunk, outputSize, encoding.stream);
  if (result != 0) return result;
  encoding.file = file;
  encoding.chunkBytes = 2 * samplesPerChunk;
  encoding.frameBytes = config.mono ? 2 : 4;
  encoding.pending.clear();
  encoding.pending.reserve(encoding.chunkBytes);
  encoding.input.resize(samplesPerChunk);
  encoding.output.resize(outputSize);
  encoding.result = Mp3Ok;
  encoding.libraryFine = true;
  return Mp3Ok;
}

void writeOutput(Encoding& encoding, std::size_t written) {
  if (written > 0 && std::fwrite(encoding.output.data(), 1, written, encoding.file) != written) {
    encoding.result = Mp3CannotWrite;
  }
}

// Encodes the whole sample frames among the pending bytes; a broken frame's bytes are dropped.
void encodePending(Encoding& encoding) {
  const std::size_t usable = encoding.pending.size() - encoding.pending.size() % encoding.frameBytes;
  encoding.pending.resize(usable);
  if (usable == 0) return;
  std::memcpy(encoding.input.data(), encoding.pending.data(), usable);  // little-endian, as in the WAV
  encoding.pending.clear();
  std::size_t written = 0;
  const int encoded = Mp3StreamEncode(encoding.stream, usable / 2, encoding.input.data(),
                                      encoding.output.data(), written);
  if (encoded != 0) {
    encoding.result = encoded;
    encoding.libraryFine = false;
    return;
  }
  writeOutput(encoding, written);
}

void encodingAdd(Encoding& encoding, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0 && encoding.result == Mp3Ok) {
    const std::size_t take = std::min(count, encoding.chunkBytes - encoding.pending.size());
    encoding.pending.insert(encoding.pending.end(), bytes, bytes + take);
    bytes += take;
    count -= take;
    if (encoding.pending.size() == encoding.chunkBytes) encodePending(encoding);
  }
}

// Encodes what is pending and flushes the stream, then ends it; the file stays open for the
// caller. What the library holds is flushed also after a file or input error, so the MP3 keeps
// every whole frame.
int encodingEnd(Encoding& encoding) {
  if (encoding.result == Mp3Ok) encodePending(encoding);
  if (encoding.libraryFine) {
    std::size_t written = 0;
    const int flushed = Mp3StreamFlush(encoding.stream, encoding.output.data(), written);
    if (flushed != 0) encoding.result = flushed;
    else writeOutput(encoding, written);
  }
  Mp3StreamClose(encoding.stream);
  encoding.stream = nullptr;
  return encoding.result;
}

// Closes the MP3 file; buffered bytes that cannot be written are a failed write too.
int closeMp3(std::FILE* file, int result) {
  return std::fclose(file) != 0 && result == Mp3Ok ? Mp3CannotWrite : result;
}

// Runs one stream over the WAV's data; the files stay open for the caller to close.
int encodeData(std::FILE* wav, std::FILE* mp3, const WavFormat& format, std::uint32_t dataSize, int bitRate) {
  Encoding encoding;
  const int begun = encodingBegin(encoding, configFor(format.rate, format.channels, bitRate), mp3);
  if (begun != Mp3Ok) return begun;
  std::vector<std::uint8_t> chunk(encoding.chunkBytes);
  for (std::uint32_t position = 0; position < dataSize && encoding.result == Mp3Ok;) {
    const std::size_t bytes = std::min<std::size_t>(chunk.size(), dataSize - position);
    if (!readExactly(wav, chunk.data(), bytes)) {
      encoding.result = Mp3BadWav;
      break;
    }
    encodingAdd(encoding, chunk.data(), bytes);
    position += static_cast<std::uint32_t>(bytes);
  }
  return encodingEnd(encoding);
}

// The encoding along with a recording.
struct Live {
  Encoding encoding;
  bool open = false;
  int beginResult = Mp3StreamBadHandle;  // what Mp3LiveEnd answers when nothing is open
};
Live live;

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
  const int result = encodeData(wav, mp3, format, dataSize, bitRate);
  std::fclose(wav);
  return closeMp3(mp3, result);
}

int Mp3LiveBegin(std::string_view mp3Name, int samplesPerSecond, int channels, int bitRate) {
  if (live.open) Mp3LiveEnd();
  live.beginResult = Mp3NoEncoder;
  if (!Mp3EncoderAvailable()) return live.beginResult;
  std::FILE* mp3 = std::fopen(NativePath(mp3Name).c_str(), "wb");
  live.beginResult = Mp3CannotWrite;
  if (!mp3) return live.beginResult;
  live.beginResult = encodingBegin(live.encoding, configFor(samplesPerSecond, channels, bitRate), mp3);
  if (live.beginResult != Mp3Ok) {
    std::fclose(mp3);
    return live.beginResult;
  }
  live.open = true;
  return Mp3Ok;
}

void Mp3LiveAdd(const std::uint8_t* bytes, std::size_t count) {
  if (live.open) encodingAdd(live.encoding, bytes, count);
}

int Mp3LiveEnd() {
  if (!live.open) return live.beginResult;
  live.open = false;
  const int result = closeMp3(live.encoding.file, encodingEnd(live.encoding));
  live.encoding = Encoding{};
  live.beginResult = Mp3StreamBadHandle;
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
