#include "sound_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/audio_out.h"

namespace {
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
void putBytes(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) out.push_back(b);
}
}  // namespace

std::vector<std::uint8_t> TestWavImage(int rate, int bits, int channels,
                                       const std::vector<std::uint8_t>& data,
                                       const std::vector<std::uint8_t>& extraChunk) {
  std::vector<std::uint8_t> out;
  std::uint32_t extra = extraChunk.empty() ? 0 : 8 + static_cast<std::uint32_t>(extraChunk.size());
  putTag(out, "RIFF");
  put32(out, 36 + extra + static_cast<std::uint32_t>(data.size()));
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);
  put16(out, static_cast<std::uint16_t>(channels));
  put32(out, static_cast<std::uint32_t>(rate));
  put32(out, static_cast<std::uint32_t>(rate * channels * bits / 8));
  put16(out, static_cast<std::uint16_t>(channels * bits / 8));
  put16(out, static_cast<std::uint16_t>(bits));
  if (!extraChunk.empty()) {
    putTag(out, "LIST");
    put32(out, static_cast<std::uint32_t>(extraChunk.size()));
    putBytes(out, extraChunk);
  }
  putTag(out, "data");
  put32(out, static_cast<std::uint32_t>(data.size()));
  putBytes(out, data);
  return out;
}

void WriteTestFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Ramp(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i % 251);
  return out;
}

TestRecordings::TestRecordings(const std::string& folder, const std::vector<std::string>& keys,
                               std::size_t sampleCount)
    : keys_(keys), sampleCount_(sampleCount) {
  for (const std::string& key : keys_) WriteTestFile(folder + "/" + key + ".wav", TestWavImage(11025, 8, 1, DataOf(key)));
}

std::uint8_t TestRecordings::ValueOf(const std::string& key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return static_cast<std::uint8_t>(i + 1);
  return 0;
}

std::vector<std::uint8_t> TestRecordings::DataOf(const std::string& key) const {
  return std::vector<std::uint8_t>(sampleCount_, ValueOf(key));
}

std::vector<std::string> TestRecordings::Played() const {
  std::vector<std::string> names;
  for (const AudioOutBlock& block : AudioOutPlayed()) {
    std::uint8_t first = block.bytes.empty() ? 0 : block.bytes[0];
    names.push_back(first >= 1 && first <= keys_.size() ? keys_[first - 1] : "?");
  }
  return names;
}
