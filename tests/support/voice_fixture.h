#pragma once
// A flow-test home (the current folder too) with a recorded-letters folder for the built-in
// voice, the instant playback device recording what it plays, and the front-end's trace on.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/flow.h"
#include "support/sound_fixture.h"

class VoiceTest : public FlowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void writeFile(const std::filesystem::path& path, const std::string& content);
  static std::string readFile(const std::filesystem::path& path);
  // The trace without the "text" entries: what the voice actually did.
  static std::vector<std::string> spoken();
  std::string lettersFolder() const;
  std::unique_ptr<TestRecordings> letters;
  std::filesystem::path home;

 private:
  std::filesystem::path previousFolder;
};

// Keys of every recording the fixture provides.
std::vector<std::string> VoiceTestKeys();
