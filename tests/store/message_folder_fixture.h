#pragma once
// A flow-test home whose message directory "c:\kalimu\folimos" exists and is the current
// folder for the test, as the program leaves it once it has started.

#include <filesystem>
#include <string>

#include "support/flow.h"

class MessageFolderTest : public FlowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file of the message folder, byte for byte.
  void put(const std::string& name, const std::string& content) const;
  std::filesystem::path folder;

 private:
  std::filesystem::path previous;
};
