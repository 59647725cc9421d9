#include "mbrola/database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "mbrola/test_voice.h"

namespace {

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Database : public ::testing::Test {
 protected:
  void SetUp() override { folder = TestFolder("database"); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(Database, WrittenDatabaseReadsBackWithEveryPartAndFindsItsDiphones) {
  const DiphoneDatabase written = TestVoice();
  DiphoneDatabase read;
  ASSERT_EQ(DatabaseRead(WriteTestVoice(folder), read), DatabaseStatus::Ok);
  EXPECT_EQ(read.carrierPitch, TestVoicePitch);
  EXPECT_EQ(read.samples, written.samples);
  ASSERT_EQ(read.marks.size(), written.marks.size());
  for (std::size_t i = 0; i < read.marks.size(); ++i) {
    EXPECT_EQ(read.marks[i].position, written.marks[i].position);
    EXPECT_EQ(read.marks[i].voiced, written.marks[i].voiced);
  }
  EXPECT_EQ(read.phonemes, (std::vector<std::string>{"_", "a", "i", "s"}));
  const DiphoneEntry* as = DatabaseFind(read, "a", "s");
  ASSERT_NE(as, nullptr);
  EXPECT_EQ(as->left, "a");
  EXPECT_EQ(as->right, "s");
  EXPECT_EQ(as->boundary, static_cast<std::uint32_t>(TestVoiceHalf));
  EXPECT_TRUE(read.marks[as->firstMark].voiced);
  EXPECT_FALSE(read.marks[as->firstMark + as->markCount - 1].voiced);
  EXPECT_EQ(DatabaseFind(read, "a", "x"), nullptr);
  EXPECT_EQ(DatabaseFind(read, "", ""), nullptr);
}

TEST_F(Database, MissingFileCannotBeOpenedAndForeignFileIsCorrupt) {
  DiphoneDatabase read;
  EXPECT_EQ(DatabaseRead((folder / "none").string(), read), DatabaseStatus::CannotOpen);
  std::ofstream((folder / "text").string()) << "not a database at all, just words";
  EXPECT_EQ(DatabaseRead((folder / "text").string(), read), DatabaseStatus::Corrupt);
  EXPECT_TRUE(read.diphones.empty());
}

TEST_F(Database, EveryTruncationIsRefused) {
  const std::vector<std::uint8_t> bytes = fileBytes(WriteTestVoice(folder, {"_", "a"}));
  DiphoneDatabase read;
  for (std::size_t size = 0; size < bytes.size(); ++size)
    ASSERT_EQ(DatabaseParse(bytes.data(), size, read), DatabaseStatus::Corrupt) << size;
  EXPECT_EQ(DatabaseParse(bytes.data(), bytes.size(), read), DatabaseStatus::Ok);
}

// Names, offsets, counts and marks that point outside the file are refused, never followed.
TEST_F(Database, DamagedFieldsAreRefused) {
  const std::vector<std::uint8_t> good = fileBytes(WriteTestVoice(folder, {"_", "a"}));
  constexpr std::size_t entry = 28, numbers = entry + 16;
  const struct {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {
      {"magic", 0, 'X'},
      {"version", 4, 2},
      {"sample rate", 9, 0},
      {"diphone count", 16, 200},
      {"name with a foreign character", entry, '!'},
      {"name with bytes after its end", entry + 7, 'a'},
      {"first sample far away", numbers + 3, 0x7f},
      {"sample count too large", numbers + 7, 0x10},
      {"begin past the boundary", numbers + 11, 0x10},
      {"boundary past the end", numbers + 15, 0x10},
      {"end past the samples", numbers + 19, 0x10},
      {"first mark far away", numbers + 23, 0x10},
      {"mark count too large", numbers + 27, 0x10},
      {"mark outside its diphone", entry + 4 * 44 + 3, 0x7f},
  };
  DiphoneDatabase read;
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_EQ(DatabaseParse(bad.data(), bad.size(), read), DatabaseStatus::Corrupt) << c.what;
    EXPECT_TRUE(read.diphones.empty()) << c.what;
  }
}

// Random damage anywhere: the reader answers Ok or Corrupt and stays inside the bytes (run under
// AddressSanitizer to see that).
TEST_F(Database, FuzzedImagesAreReadSafely) {
  const std::vector<std::uint8_t> good = fileBytes(WriteTestVoice(folder, {"_", "a", "s"}));
  std::mt19937 random(15);
  DiphoneDatabase read;
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bad = good;
    const int changes = 1 + static_cast<int>(random() % 8);
    // Most damage goes to the header, entries and marks, where it matters.
    const std::size_t focus = round % 2 ? bad.size() : 28 + 9 * 44 + 200;
    for (int i = 0; i < changes; ++i) bad[random() % focus] = static_cast<std::uint8_t>(random());
    if (round % 5 == 0) bad.resize(random() % bad.size());
    if (DatabaseParse(bad.data(), bad.size(), read) == DatabaseStatus::Corrupt) {
      ++refused;
      continue;
    }
    for (const DiphoneEntry& e : read.diphones) {
      ASSERT_LE(std::uint64_t{e.firstSample} + e.sampleCount, read.samples.size());
      ASSERT_LE(std::uint64_t{e.firstMark} + e.markCount, read.marks.size());
    }
  }
  EXPECT_GT(refused, 1000);
}

TEST_F(Database, UnstorableNamesAreNotWritten) {
  for (const char* name : {"", "toolongname", "a-b", "é"}) {
    DiphoneDatabase database = TestVoice({"_", "a"});
    database.diphones[1].right = name;
    EXPECT_FALSE(DatabaseWrite((folder / "bad.db").string(), database)) << name;
  }
}

}  // namespace
