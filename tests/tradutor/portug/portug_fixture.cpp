/*
 * Supplies the Portuguese voice's tests with encoding conversion, a scratch folder and the real
 * voice data. Test texts are written in UTF-8 and pass through Cp on their way to the voice or
 * into a data file, and results come back through Utf for comparison. LoadRealVoice fills tables
 * shared by the whole process, so a test that calls it has to discard them afterwards.
 */
#include "portug_fixture.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "platform/text.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/prosody.h"

std::string Cp(std::string_view utf8) { return Cp1252FromUtf8(utf8); }
std::string Utf(std::string_view cp1252) { return Utf8FromCp1252(cp1252); }
std::vector<std::string> Utf(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(Utf(line));
  return out;
}

namespace {
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    path = std::filesystem::temp_directory_path() / ("portug-test-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path);
  }
  // The error_code overload is used so that a failed removal cannot throw out of a destructor at
  // exit.
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};
}  // namespace

std::filesystem::path ScratchFolder() {
  // Created on the first call and removed when the process ends, so returned paths stay valid
  // throughout the tests.
  static Scratch scratch;
  return scratch.path;
}

std::string WriteCp1252File(std::string_view name, std::string_view utf8) {
  std::filesystem::path file = ScratchFolder() / std::string(name);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(file, std::ios::binary) << Cp(utf8);
  return file.string();
}

std::string SourceDataFolder() {
  const char* source = std::getenv("TECORA_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/data/portug/";
}

const std::vector<std::string>& InventoryNames() {
  static const std::vector<std::string> names = {
      "a", "@", "e", "E", "i", "o", "O", "u", "an", "en", "in", "on", "un", "y", "w", "yn",
      "wn", "p", "b", "t", "d", "k", "g", "tS", "dZ", "f", "v", "s", "z", "S", "Z", "m",
      "n", "J", "l", "L", "r", "R", "rr", "r2", "s2", "u2", "i2", "eI", "aI", "iU", "_"};
  return names;
}

void LoadRealVoice() {
  ASSERT_EQ(Utf(PortugLoad(SourceDataFolder())), "");
  std::vector<std::string> pairs;
  for (const std::string& a : InventoryNames())
    for (const std::string& b : InventoryNames()) pairs.push_back(a + "-" + b);
  // With every pair present, no missing diphone makes the timing stage insert a bridge.
  DiphoneListSet(pairs);
}
