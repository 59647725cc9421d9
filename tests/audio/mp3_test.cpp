// MP3 encoding through the system's encoder library, checked with an independent decoder (sox)
// and by reading the frame headers; the WAV reader's rules; every failure code.

#include "audio/mp3.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/sound_player.h"
#include "support/flow.h"
#include "support/sound_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A voice-like test sound: two tones that drift, 16-bit little-endian.
Bytes recordingSamples(std::size_t count) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / 22050.0;
    const double value = 9000 * std::sin(2 * M_PI * (220 + 40 * std::sin(2 * M_PI * 0.5 * t)) * t) +
                         4000 * std::sin(2 * M_PI * 660 * t);
    const auto sample = static_cast<std::int16_t>(std::lround(value));
    bytes.push_back(static_cast<std::uint8_t>(sample));
    bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
  }
  return bytes;
}

std::vector<double> asSamples(const Bytes& bytes) {
  std::vector<double> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return samples;
}

// The best normalised correlation of the decoded sound with the original over the decoder's
// possible delays.
double bestCorrelation(const std::vector<double>& original, const std::vector<double>& decoded) {
  double best = 0;
  for (std::size_t lag = 0; lag < 3000 && lag < decoded.size(); ++lag) {
    double product = 0, a = 0, b = 0;
    for (std::size_t i = 0; i < original.size() && i + lag < decoded.size(); ++i) {
      product += original[i] * decoded[i + lag];
      a += original[i] * original[i];
      b += decoded[i + lag] * decoded[i + lag];
    }
    if (a > 0 && b > 0) best = std::max(best, product / std::sqrt(a * b));
  }
  return best;
}

struct FrameHeader {
  int version = 0;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  int layer = 0;    // 1: layer III
  int bitRateIndex = 0;
  int rateIndex = 0;
  bool padding = false;
  int mode = 0;  // 3: mono
  bool copyright = false;
  bool original = false;
  bool crcAbsent = false;
};

bool readFrameHeader(const Bytes& mp3, std::size_t at, FrameHeader& header) {
  if (at + 4 > mp3.size() || mp3[at] != 0xFF || (mp3[at + 1] & 0xE0) != 0xE0) return false;
  header.version = (mp3[at + 1] >> 3) & 3;
  header.layer = (mp3[at + 1] >> 1) & 3;
  header.crcAbsent = mp3[at + 1] & 1;
  header.bitRateIndex = mp3[at + 2] >> 4;
  header.rateIndex = (mp3[at + 2] >> 2) & 3;
  header.padding = (mp3[at + 2] >> 1) & 1;
  header.mode = mp3[at + 3] >> 6;
  header.copyright = (mp3[at + 3] >> 3) & 1;
  header.original = (mp3[at + 3] >> 2) & 1;
  return true;
}

class Mp3Test : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    ASSERT_TRUE(Mp3EncoderLoad()) << "the system's MP3 encoder library did not load";
  }
  void TearDown() override {
    Mp3EncoderFinish();
    FlowTest::TearDown();
  }
  std::string file(const std::string& name, const Bytes& bytes = {}) {
    const std::string path = Home() + "/" + name;
    if (!bytes.empty()) WriteTestFile(path, bytes);
    return path;
  }
  static int openFiles() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator{}));
  }
};

TEST_F(Mp3Test, RecordingBecomesA56KbitMonoMp3ThatDecodesToTheSameSound) {
  const std::size_t sampleCount = 22050 * 3 + 1000;
  const Bytes samples = recordingSamples(sampleCount);
  const std::string wav = file("recording.wav", TestWavImage(22050, 16, 1, samples));
  const std::string mp3 = file("recording.MP3");
  ASSERT_EQ(Mp3Encode(wav, mp3, 56), Mp3Ok);

  // Every frame: MPEG-2 layer III, 56 kbit/s, 22050 Hz, mono, copyright and original, no CRC,
  // 576 samples; a constant bit rate without a VBR header frame.
  const Bytes encoded = readBytes(mp3);
  std::size_t frames = 0;
  for (std::size_t at = 0; at < encoded.size(); ++frames) {
    FrameHeader header;
    ASSERT_TRUE(readFrameHeader(encoded, at, header)) << "no frame header at " << at;
    EXPECT_EQ(header.version, 2);
    EXPECT_EQ(header.layer, 1);
    EXPECT_EQ(header.bitRateIndex, 7);  // 56 kbit/s in the MPEG-2 table
    EXPECT_EQ(header.rateIndex, 0);     // 22050 Hz
    EXPECT_EQ(header.mode, 3);
    EXPECT_TRUE(header.copyright);
    EXPECT_TRUE(header.original);
    EXPECT_TRUE(header.crcAbsent);
    at += 72 * 56000 / 22050 + (header.padding ? 1 : 0);
  }
  const std::string text(encoded.begin(), encoded.end());
  EXPECT_EQ(text.find("Xing"), std::string::npos);
  EXPECT_EQ(text.find("Info"), std::string::npos);
  // The encoder's delay and padding of the last frame make the stream at most two frames longer.
  EXPECT_GE(frames * 576, sampleCount);
  EXPECT_LE(frames * 576, sampleCount + 2 * 576 + 1105);

  // An independent decoder hears the same length (within one frame once the encoder's delay of
  // 1105 samples is taken off) and the same sound.
  const std::string decoded = file("decoded.raw");
  ASSERT_EQ(std::system(("sox -q " + mp3 + " -t raw -e signed -b 16 -c 1 -r 22050 " + decoded).c_str()), 0);
  const std::vector<double> heard = asSamples(readBytes(decoded));
  EXPECT_NEAR(static_cast<double>(heard.size()), static_cast<double>(sampleCount + 1105), 576.0);
  EXPECT_GT(bestCorrelation(asSamples(samples), heard), 0.9);
}

TEST_F(Mp3Test, WavReaderCases) {
  const Bytes samples = recordingSamples(5000);
  Bytes lowerCase = TestWavImage(22050, 16, 1, samples, Bytes(10, 'x'));
  for (std::size_t at : {0u, 12u, 36u, 54u}) {
    for (std::size_t i = 0; i < 4; ++i) lowerCase[at + i] = static_cast<std::uint8_t>(std::tolower(lowerCase[at + i]));
  }
  // A chunk ahead of the format chunk.
  Bytes listFirst = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T', 2, 0, 0, 0, 'a', 'b'};
  const Bytes plain = TestWavImage(22050, 16, 1, samples);
  listFirst.insert(listFirst.end(), plain.begin() + 12, plain.end());
  Bytes floatFormat = plain;
  floatFormat[20] = 3;
  Bytes shortFormat = plain;
  shortFormat[16] = 14;
  Bytes longerData = plain;  // the data chunk says 4000 bytes more than the file holds
  const std::uint32_t claimed = static_cast<std::uint32_t>(samples.size()) + 4000;
  for (int i = 0; i < 4; ++i) longerData[40 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
  Bytes cutHeader(plain.begin(), plain.begin() + 30);
  Bytes notRiff = plain;
  notRiff[0] = 'X';
  const std::string textFile = "Isto n\xE3o \xE9 um arquivo de som.\r\n";

  struct Case {
    const char* name;
    Bytes wav;
    int result;
    bool mp3Made;
  };
  const Case cases[] = {
      {"empty data chunk", TestWavImage(22050, 16, 1, {}), Mp3Ok, true},
      {"list chunk before data", TestWavImage(22050, 16, 1, samples, Bytes(7, 'L')), Mp3Ok, true},
      {"lower-case chunk names", lowerCase, Mp3Ok, true},
      {"exact multiple of the chunk", TestWavImage(22050, 16, 1, recordingSamples(576 * 8)), Mp3Ok, true},
      {"stereo", TestWavImage(22050, 16, 2, samples), Mp3Ok, true},
      {"first chunk not the format", listFirst, Mp3BadWav, false},
      {"format not PCM", floatFormat, Mp3BadWav, false},
      {"format chunk too short", shortFormat, Mp3BadWav, false},
      {"data longer than the file", longerData, Mp3BadWav, true},
      {"header cut short", cutHeader, Mp3BadWav, false},
      {"not RIFF", notRiff, Mp3BadWav, false},
      {"a text file", Bytes(textFile.begin(), textFile.end()), Mp3BadWav, false},
  };
  const int filesBefore = openFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wav = file("in.wav", c.wav);
    const std::string mp3 = file("out.mp3");
    std::filesystem::remove(mp3);
    EXPECT_EQ(Mp3Encode(wav, mp3, 56), c.result);
    EXPECT_EQ(std::filesystem::exists(mp3), c.mp3Made);
    if (c.result == Mp3Ok) {
      FrameHeader header;
      const Bytes encoded = readBytes(mp3);
      if (!encoded.empty()) {
        EXPECT_TRUE(readFrameHeader(encoded, 0, header));
      }
    }
  }
  EXPECT_EQ(Mp3Encode(Home() + "/missing.wav", Home() + "/missing.mp3", 56), Mp3BadWav);
  EXPECT_EQ(openFiles(), filesBefore);
}

TEST_F(Mp3Test, LongerDataThanTheFileKeepsTheWholeChunksEncoded) {
  Bytes wav = TestWavImage(22050, 16, 1, recordingSamples(22050));
  wav[42] = 0x10;  // claims about a megabyte more
  const std::string mp3 = file("lying.mp3");
  EXPECT_EQ(Mp3Encode(file("lying.wav", wav), mp3, 56), Mp3BadWav);
  // One second of sound is about 7 kB at 56 kbit/s.
  EXPECT_GT(std::filesystem::file_size(mp3), 6500u);
}

TEST_F(Mp3Test, DestinationThatCannotBeWrittenGivesEleven) {
  const std::string wav = file("in.wav", TestWavImage(22050, 16, 1, recordingSamples(22050)));
  const int filesBefore = openFiles();
  EXPECT_EQ(Mp3Encode(wav, Home() + "/no such folder/out.mp3", 56), Mp3CannotWrite);
  EXPECT_EQ(Mp3Encode(wav, "/dev/full", 56), Mp3CannotWrite);
  EXPECT_EQ(openFiles(), filesBefore);
}

// Encoding along with a recording: runs of any length (a run may end inside a sample) give
// the very file that encoding the finished WAV gives.
TEST_F(Mp3Test, EncodedAlongInRunsOfAnyLengthIsTheSameFileAsEncodedAfter) {
  const Bytes samples = recordingSamples(3 * 22050 + 333);
  const std::string after = file("after.mp3"), along = file("along.mp3");
  ASSERT_EQ(Mp3Encode(file("rec.wav", TestWavImage(22050, 16, 1, samples)), after, 56), Mp3Ok);
  const int filesBefore = openFiles();
  ASSERT_EQ(Mp3LiveBegin(along, 22050, 1, 56), Mp3Ok);
  const std::size_t runs[] = {8192, 1, 4095, 8192, 7, 0, 20000};
  for (std::size_t at = 0, i = 0; at < samples.size(); at += runs[i % std::size(runs)], ++i) {
    const std::size_t count = std::min(runs[i % std::size(runs)], samples.size() - at);
    Mp3LiveAdd(samples.data() + at, count);
  }
  EXPECT_EQ(Mp3LiveEnd(), Mp3Ok);
  EXPECT_EQ(openFiles(), filesBefore);
  EXPECT_EQ(readBytes(along), readBytes(after));
  EXPECT_GT(readBytes(along).size(), 20000u);
  // Nothing is open any more.
  EXPECT_EQ(Mp3LiveEnd(), Mp3StreamBadHandle);
}

TEST_F(Mp3Test, EncodingAlongThatCannotWriteOrHasNoLibraryIsAnsweredAtItsEnd) {
  const Bytes samples = recordingSamples(22050);
  const struct {
    std::string name;
    int begin, end;
  } cases[] = {
      {Home() + "/no such folder/out.mp3", Mp3CannotWrite, Mp3CannotWrite},
      {"/dev/full", Mp3Ok, Mp3CannotWrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Mp3LiveBegin(c.name, 22050, 1, 56), c.begin);
    Mp3LiveAdd(samples.data(), samples.size());
    EXPECT_EQ(Mp3LiveEnd(), c.end);
  }
  Mp3EncoderFinish();
  EXPECT_EQ(Mp3LiveBegin(file("none.mp3"), 22050, 1, 56), Mp3NoEncoder);
  Mp3LiveAdd(samples.data(), samples.size());
  EXPECT_EQ(Mp3LiveEnd(), Mp3NoEncoder);
  EXPECT_FALSE(std::filesystem::exists(file("none.mp3")));
}

TEST_F(Mp3Test, WithoutTheLibraryEveryCallAnswersFiveAndCreatesNothing) {
  const std::string wav = file("in.wav", TestWavImage(22050, 16, 1, recordingSamples(2000)));
  // A library that is missing, and one that loads but is not the encoder.
  for (const char* library : {"libtecora-no-such-encoder.so", "libm.so.6"}) {
    SCOPED_TRACE(library);
    Mp3EncoderFinish();
    EXPECT_FALSE(Mp3EncoderLoad(library));
    EXPECT_FALSE(Mp3EncoderAvailable());
    for (const char* name : {"a.mp3", "b.mp3"}) {
      EXPECT_EQ(Mp3Encode(wav, file(name), 56), Mp3NoEncoder);
      EXPECT_FALSE(std::filesystem::exists(file(name)));
    }
  }
  EXPECT_EQ(Mp3Encode(Home() + "/missing.wav", file("c.mp3"), 56), Mp3NoEncoder);
  EXPECT_TRUE(Mp3EncoderLoad());
  EXPECT_EQ(Mp3Encode(wav, file("d.mp3"), 56), Mp3Ok);
}

// Heard through SDL's disk driver, which writes what the sound player plays to a file at the
// pace of real sound (the player's device: 22050 Hz, 16-bit mono).
TEST_F(Mp3Test, MissingLibraryAtStartUpSoundsOneSecondOf500Hz) {
  const std::string speaker = Home() + "/speaker.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", speaker.c_str(), 1);
  Mp3EncoderFinish();
  const auto started = std::chrono::steady_clock::now();
  Mp3EncoderStart("libtecora-no-such-encoder.so");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_FALSE(Mp3EncoderAvailable());
  SoundPlayerClose();
  const std::vector<double> played = asSamples(readBytes(speaker));
  std::size_t first = played.size(), last = 0, crossings = 0;
  for (std::size_t i = 0; i < played.size(); ++i) {
    if (played[i] == 0) continue;
    first = std::min(first, i);
    last = i;
  }
  ASSERT_LT(first, last) << "nothing was played";
  for (std::size_t i = first + 1; i <= last; ++i) crossings += (played[i - 1] < 0) != (played[i] < 0);
  // The disk driver keeps no clock, and a busy machine stops the tone late: generous bounds.
  const double seconds = static_cast<double>(last - first) / 22050;
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 1.5);
  EXPECT_NEAR(crossings / 2.0 / seconds, 500, 15);
}

}  // namespace
