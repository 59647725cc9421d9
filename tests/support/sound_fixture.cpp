#include "sound_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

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

std::string SoundScratchHome(const std::string& name) {
  const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
  std::filesystem::path base = scratch ? scratch : std::filesystem::temp_directory_path().string();
  std::filesystem::path home = base / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  for (const char* sub : {"root", "config", "sys"}) std::filesystem::create_directories(home / sub);
  setenv("TECORA_ROOT", (home / "root").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("TECORA_SYSDIR", (home / "sys").c_str(), 1);
  return home.string();
}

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
