/*
 * Gives the diphone tests a scratch folder of their own, a writer that puts exact bytes into a
 * file and returns its path, and the paths of files in the source tree's data folder.
 */
#pragma once
// Temporary files for the diphone voice tests, and the voice's own rule files from the source tree.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

inline std::filesystem::path TestScratchFolder(const std::string& name) {
  const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
  std::filesystem::path base = scratch ? scratch : std::filesystem::temp_directory_path();
  std::filesystem::path folder = base / ("tradutor-" + std::to_string(::getpid()) + "-" + name);
  // A folder left over under the same process id and name is emptied first.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline std::string WriteTestFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps CR LF pairs as written; the temporary stream closes at the semicolon, so the
  // file is complete before its path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

inline std::string SourceDataFile(const std::string& name) {
  const char* source = std::getenv("TECORA_SOURCE_DIR");
  return (std::filesystem::path(source ? source : ".") / "data" / name).string();
}
