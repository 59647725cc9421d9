#include "platform/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string shareFile(const char* name) {
  const char* share = std::getenv("TECORA_SHARE_DIR");
  return share ? (fs::path(share) / name).string() : std::string();
}

std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path scratchFile(const char* name, const std::vector<char>& bytes) {
  const fs::path folder = fs::path(std::getenv("TECORA_TEST_SCRATCH")) / "jpeg";
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  return folder / name;
}

TEST(JpegDecodeFile, DecodesTheStartUpPicture) {
  JpegPicture picture;
  ASSERT_TRUE(JpegDecodeFile(shareFile("folimo.jpg"), picture));
  EXPECT_EQ(picture.width, 128);
  EXPECT_EQ(picture.height, 96);
  ASSERT_EQ(picture.rgb.size(), 128u * 96u * 3u);
  // The top-left corner is the dark blue field, the envelope's middle is light paper.
  EXPECT_LT(picture.rgb[0], 60);
  EXPECT_GT(picture.rgb[2], 70);
  const std::size_t paper = (20 * 128 + 40) * 3;
  EXPECT_GT(picture.rgb[paper], 200);
}

// libjpeg's default reaction to a broken file is to end the process: every case here must come
// back as a plain false instead.
TEST(JpegDecodeFile, RejectsWhatIsNotAWholeJpegWithoutEndingTheProgram) {
  const std::vector<char> good = readAll(shareFile("folimo.jpg"));
  ASSERT_GT(good.size(), 200u);
  std::vector<char> damaged = good;
  for (std::size_t i = 20; i < 200; ++i) damaged[i] = static_cast<char>(0xFF - i);
  const std::vector<char> headerOnly(good.begin(), good.begin() + 10);
  const std::vector<char> text{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
  // A header that claims 60000 x 60000 pixels.
  std::vector<char> huge = good;
  for (std::size_t i = 2; i + 8 < huge.size(); ++i) {
    if (static_cast<unsigned char>(huge[i]) == 0xFF && static_cast<unsigned char>(huge[i + 1]) == 0xC0) {
      huge[i + 5] = huge[i + 7] = static_cast<char>(0xEA);
      huge[i + 6] = huge[i + 8] = 0x60;
      break;
    }
  }
  const struct {
    const char* name;
    const std::vector<char>& bytes;
  } cases[] = {{"damaged.jpg", damaged}, {"header.jpg", headerOnly}, {"text.jpg", text},
               {"empty.jpg", {}}, {"huge.jpg", huge}};
  for (const auto& c : cases) {
    JpegPicture picture;
    EXPECT_FALSE(JpegDecodeFile(scratchFile(c.name, c.bytes).string(), picture)) << c.name;
    EXPECT_EQ(picture.width, 0) << c.name;
    EXPECT_TRUE(picture.rgb.empty()) << c.name;
  }
  JpegPicture picture;
  EXPECT_FALSE(JpegDecodeFile(shareFile("no-such-picture.jpg"), picture));
}

}  // namespace
