#include "platform/mapped_file.h"

#include <string>
#include <utility>

#include "scratch_home.h"

using MappedFileTest = ScratchHome;

TEST_F(MappedFileTest, MapsTheWholeFileAndKeepsItWhenMoved) {
  std::string content(70000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  writeFile(home / "data.bin", content);
  MappedFile file;
  ASSERT_TRUE(file.Open((home / "data.bin").string()));
  MappedFile moved = std::move(file);
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(file.data(), nullptr);
  ASSERT_EQ(moved.size(), content.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.data()), moved.size()), content);
}

TEST_F(MappedFileTest, EmptyFileOpensEmptyAndWhatIsNoFileFails) {
  writeFile(home / "empty.bin", "");
  MappedFile file;
  EXPECT_TRUE(file.Open((home / "empty.bin").string()));
  EXPECT_EQ(file.size(), 0u);
  EXPECT_FALSE(file.Open((home / "missing.bin").string()));
  EXPECT_FALSE(file.Open(home.string()));  // a folder
  EXPECT_EQ(file.size(), 0u);
}
