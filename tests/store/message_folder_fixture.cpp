#include "message_folder_fixture.h"

#include <fstream>

#include "store/message_dir.h"

void MessageFolderTest::SetUp() {
  FlowTest::SetUp();
  previous = std::filesystem::current_path();
  folder = std::filesystem::path(Home()) / "root" / "kalimu" / "folimos";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(EnterMessageDirectory("c:\\kalimu\\folimos"));
}

void MessageFolderTest::TearDown() {
  std::filesystem::current_path(previous);
  FlowTest::TearDown();
}

void MessageFolderTest::put(const std::string& name, const std::string& content) const {
  std::ofstream(folder / name, std::ios::binary) << content;
}
