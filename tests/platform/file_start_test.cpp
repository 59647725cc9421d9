// Reading the beginning of a file: block by block, stopping where the caller has enough.

#include "platform/file_start.h"

#include "scratch_home.h"

namespace {

class FileStartTest : public ScratchHome {};

TEST_F(FileStartTest, ReadsBlocksUntilTheCallerHasEnoughOrTheFileEnds) {
  const std::string content = std::string(10, 'a') + std::string(10, 'b') + "c";
  writeFile(home / "m.REC", content);
  const struct {
    const char* name;
    std::size_t block;
    std::size_t enoughAt;  // stop once this many bytes are in
    std::string expected;
    int blocks;
  } cases[] = {
      {"a block ending where the caller stops", 10, 10, content.substr(0, 10), 1},
      {"blocks up to the stop", 8, 12, content.substr(0, 16), 2},
      {"to the end when nothing is enough", 8, 100, content, 3},
      {"one short read for a small file", 4096, 1, content, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    int blocks = 0;
    EXPECT_TRUE(FileReadStart("m.REC", c.block, bytes, [&](const std::string& sofar) {
      ++blocks;
      return sofar.size() >= c.enoughAt;
    }));
    EXPECT_EQ(bytes, c.expected);
    EXPECT_EQ(blocks, c.blocks);
  }

  writeFile(home / "empty.REC", "");
  std::string bytes = "kept";
  const auto never = [](const std::string&) { return false; };
  EXPECT_TRUE(FileReadStart("empty.REC", 8, bytes, never));
  EXPECT_EQ(bytes, "kept");
  EXPECT_FALSE(FileReadStart("missing.REC", 8, bytes, never));
  EXPECT_FALSE(FileReadStart(home.string(), 8, bytes, never));  // a folder opens, but does not read
  EXPECT_EQ(bytes, "kept");
}

}  // namespace
