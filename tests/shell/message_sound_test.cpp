// The sound of a stored message decoded from its file in blocks: the bytes kept exactly across
// block boundaries, and every text that is not base64 refused with no file made.
#include "shell/message_sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "message_fixture.h"
#include "platform/base64.h"
#include "support/flow.h"

namespace fs = std::filesystem;

namespace {

class MessageSound : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    file = fs::path(Home()) / "m.LID";
    target = fs::path(Home()) / "som.mp3";
  }
  SoundWrite decode(const std::string& fileText, std::string& sound) {
    WriteFile(file, fileText);
    LoadedMessage message;
    EXPECT_TRUE(LoadMessage(file.string(), message));
    const SoundWrite result = DecodeMessageSound(file.string(), message.sound, target.string());
    sound = fs::exists(target) ? ReadFile(target) : std::string();
    fs::remove(target);
    return result;
  }
  fs::path file, target;
};

std::string randomSound(std::size_t size) {
  std::mt19937 gen(3);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

// A header padded by one byte more each time moves every CR LF of the sound across the edge of
// a read block once.
TEST_F(MessageSound, EveryByteIsKeptWhereverTheBlocksOfTheFileEnd) {
  const std::string sound = randomSound(300000);
  const std::string text = MessageFileText("Ana <ana@example.org>", "bia@example.org", {"nota"}, sound, true);
  for (std::size_t pad = 0; pad < 66; ++pad) {
    std::string decoded;
    ASSERT_EQ(decode("X-Pad: " + std::string(pad, 'p') + "\r\n" + text, decoded), SoundWrite::Written) << pad;
    ASSERT_TRUE(decoded == sound) << "padding " << pad;
  }
}

TEST_F(MessageSound, OnlyBase64DigitsBlanksLineEndsAndFinalPaddingAreASound) {
  const std::string head = "--b\r\nContent-Type: audio/mpeg\r\n\r\n";
  const struct {
    std::string body;
    SoundWrite result;
    std::string sound;
  } cases[] = {
      {"Zm9v\r\nYmFy\r\n--b--\r\n", SoundWrite::Written, "foobar"},
      {"Zm 9v\t\r\nYmE=\r\n =\r\n--b--\r\n", SoundWrite::Written, "fooba"},
      {"Zm9vYm\nFy", SoundWrite::Written, "foobar"},  // LF alone, no end on the last line
      {"Zm9v\r\nYmFy\r", SoundWrite::Written, "foobar"},  // the file's last CR ends its line
      {"Zm9v\rYmFy\r\n", SoundWrite::Damaged, ""},       // a CR inside a line
      {"Zm9v\r\nYm-y\r\n", SoundWrite::Damaged, ""},
      {"Zm9=\r\nYmFy\r\n", SoundWrite::Damaged, ""},     // digits after the padding
      {"Zm9v\r\n.\r\nYmFy\r\n", SoundWrite::Damaged, ""},
      {"Zm9v\r\n.\r\n", SoundWrite::Written, "foo"},     // the end of a retrieval is no sound
      {"====\r\n--b--\r\n", SoundWrite::Damaged, ""},
      {"--b--\r\n", SoundWrite::Damaged, ""},
  };
  for (const auto& c : cases) {
    std::string sound;
    EXPECT_EQ(decode(head + c.body, sound), c.result) << c.body;
    EXPECT_EQ(sound, c.sound) << c.body;
  }
}

TEST_F(MessageSound, ADamagedSoundIsSaidSoEvenWhereNoFileCanBeMade) {
  WriteFile(file, "--b\r\nContent-Type: audio/mpeg\r\n\r\nZm9v\r\nY!Fy\r\n");
  LoadedMessage message;
  ASSERT_TRUE(LoadMessage(file.string(), message));
  EXPECT_EQ(DecodeMessageSound(file.string(), message.sound, "/no/such/folder/som.mp3"), SoundWrite::Damaged);
  WriteFile(file, "--b\r\nContent-Type: audio/mpeg\r\n\r\nZm9v\r\n");
  ASSERT_TRUE(LoadMessage(file.string(), message));
  EXPECT_EQ(DecodeMessageSound(file.string(), message.sound, "/no/such/folder/som.mp3"), SoundWrite::WriteFailed);
}

}  // namespace
