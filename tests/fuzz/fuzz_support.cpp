#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

std::string scratch;

void removeScratch() {
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

}  // namespace

void FuzzCheck(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %.*s\n", static_cast<int>(property.size()), property.data());
  std::abort();
}

std::string_view FuzzTakeField(std::string_view& input) {
  const std::size_t end = input.find('\0');
  const std::string_view field = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return field;
}

const std::string& FuzzScratchFolder() {
  if (!scratch.empty()) return scratch;
  // Under the tests' scratch folder when there is one, so that what a failed run leaves behind
  // stays in the build tree; parallel runs each get their own folder.
  const char* tests = std::getenv("TECORA_TEST_SCRATCH");
  const fs::path base = tests != nullptr ? fs::path(tests) : fs::temp_directory_path();
  const fs::path folder = base / ("fuzz-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder / "root");
  fs::create_directories(folder / "config");
  scratch = folder.string();
  std::atexit(removeScratch);
  setenv("TECORA_ROOT", (folder / "root").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("TECORA_SYSDIR", (folder / "config").c_str(), 1);
  return scratch;
}
