// Microphone recording through the real capture path: SDL's disk audio driver reads a raw file
// as the microphone, at the pace of real sound, so what was recorded can be compared byte for
// byte with what was "spoken".

#include "audio/record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio_in.h"
#include "support/flow.h"
#include "support/sound_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t le32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t le16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// 16-bit samples that are never silence (0), in a pattern that does not repeat within seconds,
// so a byte out of place or left out shows.
Bytes spokenSignal(std::size_t samples) {
  Bytes bytes;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < samples; ++i) {
    state = state * 1103515245 + 12345;
    std::int16_t value = static_cast<std::int16_t>((state >> 16) | 1);
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return bytes;
}

// The header describes 22050 Hz 16-bit mono and sizes that match the file.
void expectHeaderOfFile(const Bytes& file, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(le32(file, 4), file.size() - 8);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(file, 16), 16u);
  EXPECT_EQ(le16(file, 20), 1);
  EXPECT_EQ(le16(file, 22), 1);
  EXPECT_EQ(le32(file, 24), 22050u);
  EXPECT_EQ(le32(file, 28), 44100u);
  EXPECT_EQ(le16(file, 32), 2);
  EXPECT_EQ(le16(file, 34), 16);
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_EQ(le32(file, 40), file.size() - 44);
}

// The recorded data: the signal from its first byte on, then (after its end) only silence.
void expectSignalThenSilence(const Bytes& file, const Bytes& signal) {
  Bytes data(file.begin() + 44, file.end());
  const std::size_t common = std::min(data.size(), signal.size());
  ASSERT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(common), signal.begin()))
      << "recorded bytes differ from the microphone's within the first " << common;
  EXPECT_TRUE(std::all_of(data.begin() + static_cast<std::ptrdiff_t>(common), data.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

class RecordTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    microphone = Home() + "/microphone.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", microphone.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (Home() + "/speaker.raw").c_str(), 1);
  }
  void TearDown() override {
    RecordStop();
    MicBlockClose();
    FlowTest::TearDown();
  }
  void speak(const Bytes& signal) { WriteTestFile(microphone, signal); }
  // Records, polling every 50 ms, until the file holds more than the given bytes of sound or a
  // poll fails (or 20 s have passed: the disk driver keeps no clock and runs slow on a busy
  // machine); answers whether every poll succeeded.
  static bool recordPast(const std::string& path, std::size_t bytes) {
    RecordBegin();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!RecordPoll()) return false;
      if (std::filesystem::file_size(path) > 44 + bytes) return true;
    }
    ADD_FAILURE() << "the recording did not grow past " << bytes << " bytes";
    return true;
  }
  std::string microphone;
};

TEST_F(RecordTest, RecordingHoldsExactlyWhatTheMicrophoneGaveAndASecondStartsFresh) {
  const Bytes signal = spokenSignal(22050 / 2);  // half a second, then the file gives silence
  speak(signal);
  const std::string first = Home() + "/first.wav", second = Home() + "/second.wav";

  ASSERT_EQ(RecordStart(first, 22050, 16, 1, 8, 8192), 0);
  EXPECT_TRUE(RecordOpen());
  EXPECT_TRUE(recordPast(first, signal.size() + 8192));
  EXPECT_TRUE(RecordStop());
  EXPECT_FALSE(RecordOpen());
  const Bytes recorded = readBytes(first);
  expectHeaderOfFile(recorded, "first");
  EXPECT_GT(recorded.size(), 44 + signal.size()) << "the silence after the signal is missing";
  expectSignalThenSilence(recorded, signal);

  // The device reads the microphone file from its start again; the total starts from zero.
  ASSERT_EQ(RecordStart(second, 22050, 16, 1, 8, 8192), 0);
  EXPECT_TRUE(recordPast(second, 8192));
  EXPECT_TRUE(RecordStop());
  const Bytes again = readBytes(second);
  expectHeaderOfFile(again, "second");
  EXPECT_LT(again.size(), recorded.size());
  expectSignalThenSilence(again, signal);
}

// Four buffers of 4096 bytes go round the ring within 0.4 s: a last partial buffer written
// whole would bring back bytes of its previous round.
TEST_F(RecordTest, LastPartialBufferIsWrittenWithOnlyItsRecordedBytes) {
  const Bytes signal = spokenSignal(22050 * 2);
  speak(signal);
  const std::string path = Home() + "/partial.wav";
  ASSERT_EQ(RecordStart(path, 22050, 16, 1, 4, 4096), 0);
  EXPECT_TRUE(recordPast(path, 5 * 4096));
  EXPECT_TRUE(RecordStop());
  const Bytes recorded = readBytes(path);
  expectHeaderOfFile(recorded, "partial");
  EXPECT_GT(recorded.size(), 44u + 4 * 4096);
  EXPECT_LT(recorded.size(), 44u + signal.size());
  expectSignalThenSilence(recorded, signal);
}

Bytes handedOver;
void collect(const std::uint8_t* bytes, std::size_t count) { handedOver.insert(handedOver.end(), bytes, bytes + count); }

// The sink sees the recording as it is written, the last partial buffer included, and serves
// one recording only.
TEST_F(RecordTest, SinkIsHandedExactlyTheBytesThatReachTheFile) {
  const Bytes signal = spokenSignal(22050);
  speak(signal);
  const std::string path = Home() + "/along.wav";
  handedOver.clear();
  ASSERT_EQ(RecordStart(path, 22050, 16, 1, 4, 4096), 0);
  RecordSetSink(collect);
  EXPECT_TRUE(recordPast(path, 3 * 4096));
  const std::size_t beforeStop = handedOver.size();
  EXPECT_GT(beforeStop, 0u) << "nothing was handed over while recording";
  EXPECT_TRUE(RecordStop());
  const Bytes recorded = readBytes(path);
  EXPECT_EQ(handedOver, Bytes(recorded.begin() + 44, recorded.end()));

  ASSERT_EQ(RecordStart(Home() + "/alone.wav", 22050, 16, 1, 4, 4096), 0);
  EXPECT_TRUE(recordPast(Home() + "/alone.wav", 4096));
  EXPECT_TRUE(RecordStop());
  EXPECT_EQ(handedOver.size(), recorded.size() - 44) << "the sink outlived its recording";
}

TEST_F(RecordTest, StoppedBeforeAnyBufferIsAHeaderOnlyFile) {
  speak(spokenSignal(22050));
  const std::string path = Home() + "/empty.wav";
  ASSERT_EQ(RecordStart(path, 22050, 16, 1, 8, 8192), 0);
  EXPECT_TRUE(RecordStop());
  const Bytes recorded = readBytes(path);
  ASSERT_EQ(recorded.size(), 44u);
  expectHeaderOfFile(recorded, "empty");
  EXPECT_EQ(le32(recorded, 4), 36u);
}

TEST_F(RecordTest, DeviceThatCannotOpenGivesItsNumberAndCreatesNothing) {
  // No microphone file: the disk driver cannot open its capture device.
  const std::string path = Home() + "/never.wav";
  EXPECT_EQ(RecordStart(path, 22050, 16, 1, 8, 8192), AudioInErrorGeneral);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(RecordOpen());
  RecordBegin();
  EXPECT_TRUE(RecordPoll());
  EXPECT_FALSE(RecordStop());
  EXPECT_EQ(MicBlockOpen(11025, 8, 1, 1024), AudioInErrorGeneral);
  std::uint8_t block[1024];
  EXPECT_EQ(MicBlockRead(block), 0);
}

TEST_F(RecordTest, FileThatCannotBeWrittenGivesMinusOneAndFreesTheDevice) {
  speak(spokenSignal(22050));
  EXPECT_EQ(RecordStart(Home() + "/no such folder/x.wav", 22050, 16, 1, 8, 8192), -1);
  EXPECT_EQ(RecordStart("/dev/full", 22050, 16, 1, 8, 8192), -1);  // the placeholder does not fit
  EXPECT_FALSE(RecordStop());
  // The device was closed again: the next recording opens it.
  const std::string path = Home() + "/after.wav";
  ASSERT_EQ(RecordStart(path, 22050, 16, 1, 8, 8192), 0);
  EXPECT_TRUE(RecordStop());
  EXPECT_EQ(readBytes(path).size(), 44u);
}

// The file may not grow past three buffers and a bit: the buffer that does not fit fails its
// poll, the recording stops, and the file keeps what was written with a header to match.
TEST_F(RecordTest, FullDiskKeepsWhatWasWrittenWithAMatchingHeader) {
  const Bytes spoken = spokenSignal(22050 * 2);
  speak(spoken);
  const std::string path = Home() + "/full.wav";
  const rlim_t limit = 44 + 3 * 4096 + 100;
  signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit small = previous;
  small.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_EQ(RecordStart(path, 22050, 16, 1, 4, 4096), 0);
  EXPECT_FALSE(recordPast(path, limit));
  EXPECT_FALSE(RecordStop());
  setrlimit(RLIMIT_FSIZE, &previous);
  const Bytes recorded = readBytes(path);
  EXPECT_EQ(recorded.size(), limit);
  expectHeaderOfFile(recorded, "full");
  expectSignalThenSilence(recorded, spoken);
}

TEST_F(RecordTest, BlockReaderHandsOverWholeBlocksInOrder) {
  Bytes signal(11025);
  for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = static_cast<std::uint8_t>(1 + i % 251);
  speak(signal);
  ASSERT_EQ(MicBlockOpen(11025, 8, 1, 1024), 0);
  Bytes heard;
  std::uint8_t block[1024];
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(MicBlockRead(block), 1024) << "block " << i;
    heard.insert(heard.end(), block, block + 1024);
  }
  MicBlockClose();
  EXPECT_EQ(MicBlockRead(block), 0);
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), signal.begin()));
}

// The instant device fills every queued buffer at once: each poll takes one round of the ring
// and no more, so a device faster than the program cannot hold it in the poll.
TEST_F(RecordTest, InstantDeviceGivesOneRoundOfBuffersPerPoll) {
  AudioInUseInstant(true);
  const Bytes signal = spokenSignal(20000);
  AudioInInstantSignal(signal);
  const std::string path = Home() + "/instant.wav";
  ASSERT_EQ(RecordStart(path, 22050, 16, 1, 4, 1000), 0);
  RecordBegin();
  EXPECT_TRUE(RecordPoll());
  EXPECT_EQ(std::filesystem::file_size(path), 44u + 4 * 1000);
  EXPECT_TRUE(RecordStop());
  AudioInUseInstant(false);
  const Bytes recorded = readBytes(path);
  expectHeaderOfFile(recorded, "instant");
  // Stop polls once per buffer, then the reset hands back the four queued ones.
  EXPECT_EQ(recorded.size(), 44u + (4 + 4 * 4 + 4) * 1000);
  expectSignalThenSilence(recorded, signal);
}

}  // namespace
