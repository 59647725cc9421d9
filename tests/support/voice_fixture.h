#pragma once
// A scratch home with a recorded-letters folder for the built-in voice, the instant playback
// device recording what it plays, and the front-end's trace on.

#include <memory>
#include <string>
#include <vector>

#include "platform/scratch_home.h"
#include "support/sound_fixture.h"

class VoiceTest : public ScratchHome {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The trace without the "text" entries: what the voice actually did.
  static std::vector<std::string> spoken();
  std::string lettersFolder() const;
  std::unique_ptr<TestRecordings> letters;
};

// Keys of every recording the fixture provides.
std::vector<std::string> VoiceTestKeys();
