#pragma once
// A fresh data root, config folder and system folder for one test, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
    std::filesystem::path base = scratch ? scratch : std::filesystem::temp_directory_path();
    home = base / ("platform-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "root");
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "system");
    ::setenv("TECORA_ROOT", (home / "root").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("TECORA_SYSDIR", (home / "system").c_str(), 1);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(home);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(home);
  }
  static void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path home, previous;
};
