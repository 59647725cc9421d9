// Wave playback observed at the device: block sizes, padding, key stops, fast mode, raised
// rate, format changes, device choice and bad WAV input.

#include "audio/wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "platform/audio_out.h"
#include "support/flow.h"
#include "support/sound_fixture.h"

namespace {

// Each test gets its own home folder and an output device that records the blocks handed to it, so
// playback is judged by those bytes and not by ear.
class WaveTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    home = Home();
    for (const char* sub : {"root", "config", "system"}) std::filesystem::create_directories(home / sub);
    // The instant device takes no playing time, so results can be checked as soon as a play call
    // returns. The two fixtures derived from this one switch it off again where timing matters.
    AudioOutUseInstant(true);
    AudioOutRecordStart();
    WaveSetStopQuery(ConsoleKeyPressed);  // as the speech front-end wires it
  }
  // Keys a test left queued are read away first, since a waiting key would stop the sounds of a
  // later test. WaveFinish then closes the device and puts fast mode and no-wait back, so tests
  // may set those without undoing them.
  void TearDown() override {
    while (ConsoleKeyPressed()) ConsoleReadKey();
    WaveFinish();
    AudioOutRecordStop();
    FlowTest::TearDown();
  }
  std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string path = (home / name).string();
    WriteTestFile(path, bytes);
    return path;
  }
  // Sizes as the device got them, in playing order and with padding counted, since the last
  // recording start.
  static std::vector<std::size_t> blockSizes() {
    std::vector<std::size_t> sizes;
    for (const auto& block : AudioOutPlayed()) sizes.push_back(block.bytes.size());
    return sizes;
  }
  std::filesystem::path home;
};

TEST_F(WaveTest, FilesArePlayedInPiecesThatNeverLeaveAShortLastBlock) {
  struct Case {
    std::size_t dataSize;
    std::vector<std::size_t> blocks;
  };
  // Blocks hold up to 8192 bytes. When 1 to 255 bytes would be left over, the block before gives
  // up 256 of its own: 8300 leaves 108, so it becomes 7936 and 108 + 256 = 364. A rest of 256 is
  // long enough to stand alone (8448), and a sound with no earlier block to borrow from is padded
  // (100 becomes 256).
  const Case cases[] = {
      {8300, {7936, 364}},
      {8192, {8192}},
      {8447, {7936, 511}},
      {8448, {8192, 256}},
      {20000, {8192, 8192, 3616}},
      {100, {256}},
  };
  for (const Case& c : cases) {
    // Starting the recording again drops the blocks of the previous case.
    AudioOutRecordStart();
    std::string path = file("piece.wav", TestWavImage(11025, 8, 1, Ramp(c.dataSize)));
    EXPECT_EQ(WavePlayFile(path), 0);
    EXPECT_EQ(blockSizes(), c.blocks) << "data size " << c.dataSize;
    EXPECT_FALSE(WaveBusy());
  }
}

TEST_F(WaveTest, ShortMonoByteBlockIsPaddedWithSilenceAndEndsSilent) {
  auto data = Ramp(100);
  // A loud last byte, so that its replacement by silence can be seen.
  data[99] = 200;
  // 144 is the 44-byte header plus 100 bytes of data.
  WavePlayBuffer(TestWavImage(11025, 8, 1, data).data(), 144);
  auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 1u);
  const auto& bytes = played[0].bytes;
  ASSERT_EQ(bytes.size(), 256u);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 99, bytes.begin()));
  // 128 is the zero level of unsigned 8-bit sound. The range starts at 99, not 100: it covers the
  // last real byte, which is silenced too, and the 156 bytes of padding.
  EXPECT_TRUE(std::all_of(bytes.begin() + 99, bytes.end(), [](std::uint8_t b) { return b == 128; }));
}

TEST_F(WaveTest, KeyAlreadyWaitingPlaysNothingAndStaysQueued) {
  std::string path = file("key.wav", TestWavImage(11025, 8, 1, Ramp(5000)));
  ConsoleQueueKey('x');
  // Being stopped by a key counts as success, so the answer is 0 although nothing reached the
  // device. The key is only looked at, and the caller can still read it.
  EXPECT_EQ(WavePlayFile(path), 0);
  EXPECT_TRUE(AudioOutPlayed().empty());
  ASSERT_TRUE(ConsoleKeyPressed());
  EXPECT_EQ(ConsoleReadKey(), 'x');

  // With the switch off the key does not stop anything.
  WaveSetKeyStops(false);
  ConsoleQueueKey('y');
  EXPECT_EQ(WavePlayFile(path), 0);
  EXPECT_EQ(blockSizes(), std::vector<std::size_t>{5000});
}

TEST_F(WaveTest, FastModePrefersTheRapidoFileAndPlaysItUnshortened) {
  // The caller names the ordinary file; fast mode looks for the same name in the "rapido" folder
  // beside it. The lengths tell the two apart: 9000 bytes here, 3000 there.
  std::string path = file("letras/_65.wav", TestWavImage(11025, 8, 1, Ramp(9000)));
  auto fast = Ramp(3000);
  file("letras/rapido/_65.wav", TestWavImage(11025, 8, 1, fast));
  WaveSetFastMode(true);
  EXPECT_EQ(WavePlayFile(path), 0);
  EXPECT_TRUE(WaveFastMode());
  auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 1u);
  fast.back() = 128;  // the last byte of a short mono block is made silent
  EXPECT_EQ(played[0].bytes, fast);
}

// A mono signal with a clear pitch period of 100 samples (a peak of 250 every period).
std::vector<std::uint8_t> pitched(std::size_t count, int bits) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < count; ++i) {
    // The levels between peaks run from 160 to 166, far below 250, so the peaks are the only
    // points a pitch search can lock on to.
    std::uint8_t level = i % 100 == 0 ? 250 : static_cast<std::uint8_t>(160 + i % 100 % 7);
    if (bits == 8) {
      out.push_back(level);
    } else {
      // A 16-bit sample is stored low byte first. Flipping the top bit of the level turns unsigned
      // into signed: 250 becomes 122, which is 250 - 128. The result therefore holds two bytes for
      // each sample counted.
      out.push_back(0);
      out.push_back(level ^ 128);
    }
  }
  return out;
}

TEST_F(WaveTest, FastModeShortensMonoButNotStereo) {
  WaveSetFastMode(true);
  std::string mono = file("mono.wav", TestWavImage(11025, 8, 1, pitched(6000, 8)));
  std::string stereo = file("stereo.wav", TestWavImage(11025, 8, 2, Ramp(6000)));
  EXPECT_EQ(WavePlayFile(mono), 0);
  auto sizes = blockSizes();
  ASSERT_EQ(sizes.size(), 1u);
  // Dropping every other period leaves about half of the 6000 bytes. The bounds are loose because
  // the start and the tail are kept whole.
  EXPECT_GT(sizes[0], 2500u);
  EXPECT_LT(sizes[0], 3600u);
  AudioOutRecordStart();
  EXPECT_EQ(WavePlayFile(stereo), 0);
  EXPECT_EQ(blockSizes(), std::vector<std::size_t>{6000});
}

TEST_F(WaveTest, FastCompressDropsEveryOtherPeriodAndKeepsThePitch) {
  auto block = pitched(4000, 8);
  // The block is compressed in place: only its first "kept" bytes are the result, and what follows
  // them is left over.
  std::size_t kept = WaveFastCompress(block.data(), block.size(), 8, 11025);
  EXPECT_GT(kept, 1600u);
  EXPECT_LT(kept, 2400u);
  std::vector<std::size_t> peaks;
  for (std::size_t i = 0; i < kept; ++i)
    if (block[i] == 250) peaks.push_back(i);
  ASSERT_GT(peaks.size(), 10u);
  // Each kept period runs from one peak to the next one inclusive, so the output repeats
  // every 101 samples: the pitch stays where it was.
  // (The samples before the first searched peak and the tail are kept as they are.)
  for (std::size_t i = 2; i < peaks.size(); ++i)
    if (peaks[i - 2] >= 200 && peaks[i] < kept - 300) {
      // A kept period holds both of its peaks, and the next kept one follows directly, so the gaps
      // alternate between 100 and 1. With peaks at 300, 400, 401 and 501, any two that are two
      // places apart differ by 101.
      EXPECT_EQ(peaks[i] - peaks[i - 2], 101u) << i;
    }

  // Under 1000 samples a 16-bit block is only turned into 8-bit samples.
  auto small = pitched(900, 16);
  // The size goes in as bytes (1800) and comes back as 8-bit samples (900).
  EXPECT_EQ(WaveFastCompress(small.data(), small.size(), 16, 22050), 900u);
  // The high byte 122 with its top bit flipped is 250 again.
  EXPECT_EQ(small[0], 250);
  EXPECT_EQ(small[1], 160 + 1);
}

TEST_F(WaveTest, FastModeMono16BitIsPlayedAs8Bit) {
  WaveSetFastMode(true);
  // 500 samples of two bytes make 1000 bytes of data; one byte per sample is left once they are
  // turned into 8-bit sound.
  WavePlayBuffer(TestWavImage(22050, 16, 1, pitched(500, 16)).data(), 44 + 1000);
  auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].bits, 8);
  EXPECT_EQ(played[0].bytes.size(), 500u);
}

TEST_F(WaveTest, RaisedRatePlaysAtOneAndAHalfTimesTheRate) {
  WaveSetRaiseRate(true);
  // 11025 times 1.5 is 16537.5, so the first case also pins down that a half is rounded up.
  const std::pair<int, int> cases[] = {{11025, 16538}, {22050, 33075}, {16000, 24000}};
  for (auto [rate, raised] : cases) {
    AudioOutRecordStart();
    auto image = TestWavImage(rate, 16, 1, Ramp(400));
    WavePlayBuffer(image.data(), image.size());
    auto played = AudioOutPlayed();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].rate, raised) << rate;
  }
}

TEST_F(WaveTest, BufferChunkWalkSkipsOtherChunksAndStopsAtTheImageEnd) {
  // The last argument puts a foreign chunk of 37 bytes between the format and the data, which the
  // walk has to step over by its stated size.
  auto image = TestWavImage(11025, 8, 1, Ramp(3000), std::vector<std::uint8_t>(37, 'z'));
  WavePlayBuffer(image.data(), image.size());
  EXPECT_EQ(blockSizes(), std::vector<std::size_t>{3000});

  // The data chunk claims 3000 bytes but the image holds 1000 of them.
  AudioOutRecordStart();
  // The data chunk is the last one, so the 2000 bytes cut off all come from its 3000.
  WavePlayBuffer(image.data(), image.size() - 2000);
  EXPECT_EQ(blockSizes(), std::vector<std::size_t>{1000});

  AudioOutRecordStart();
  auto notRiff = image;
  notRiff[0] = 'X';
  WavePlayBuffer(notRiff.data(), notRiff.size());
  auto noData = TestWavImage(11025, 8, 1, {});
  // 36 bytes are the 12 of the RIFF header and the 24 of the format chunk.
  WavePlayBuffer(noData.data(), 36);  // cut before the data chunk header
  EXPECT_TRUE(AudioOutPlayed().empty());
}

TEST_F(WaveTest, BadFilesAreRefusedWithoutPlaying) {
  auto good = TestWavImage(11025, 8, 1, Ramp(2000));
  auto fmtTooShort = good;
  // Byte 16 is the low byte of the format chunk's size, 16 in a good file.
  fmtTooShort[16] = 12;
  auto junkBeforeFmt = good;
  // Offset 12 holds the name of the first chunk, so the format is no longer where it is expected.
  std::copy_n("JUNK", 4, junkBeforeFmt.begin() + 12);
  auto hugeSkip = TestWavImage(11025, 8, 1, Ramp(10), std::vector<std::uint8_t>(8, 0));
  // Bytes 40 to 43 are the extra chunk's size, low byte first: 0x7fffffff, the largest signed
  // 32-bit value. Adding it to a 32-bit position would overflow, so the size must be checked
  // before the skip.
  hugeSkip[40] = 0xff, hugeSkip[41] = 0xff, hugeSkip[42] = 0xff, hugeSkip[43] = 0x7f;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"not a wav", std::vector<std::uint8_t>(500, 'a')},
      {"truncated header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
      {"format chunk too short", fmtTooShort},
      {"format chunk not first", junkBeforeFmt},
      {"no data chunk", std::vector<std::uint8_t>(good.begin(), good.begin() + 36)},
      {"chunk larger than the file", hugeSkip},
  };
  for (const Case& c : cases) {
    AudioOutRecordStart();
    EXPECT_EQ(WavePlayFile(file("bad.wav", c.bytes)), -1) << c.what;
    EXPECT_TRUE(AudioOutPlayed().empty()) << c.what;
  }
  EXPECT_EQ(WavePlayFile((home / "missing.wav").string()), -1);
}

TEST_F(WaveTest, DataLargerThanTheFilePlaysWhatIsThereAndReportsTheShortRead) {
  auto image = TestWavImage(11025, 8, 1, Ramp(3000));
  // The header still claims 3000 bytes. The part that is there gets played, yet the file answers
  // -1, so a caller can't take -1 to mean that nothing was heard.
  image.resize(44 + 1200);
  EXPECT_EQ(WavePlayFile(file("short.wav", image)), -1);
  EXPECT_EQ(blockSizes(), std::vector<std::size_t>{1200});
}

TEST_F(WaveTest, UnplayableFormatReturnsTheDeviceError) {
  // The file is well formed, so it is the opening of the device that fails, and its error code is
  // passed on.
  EXPECT_EQ(WavePlayFile(file("odd.wav", TestWavImage(11025, 12, 1, Ramp(300)))),
            AudioOutErrorBadFormat);
  EXPECT_EQ(WavePlayFile(file("zero.wav", TestWavImage(0, 8, 1, Ramp(300)))),
            AudioOutErrorBadFormat);
  EXPECT_TRUE(AudioOutPlayed().empty());
  // The next good sound opens the device again.
  EXPECT_EQ(WavePlayFile(file("good.wav", TestWavImage(11025, 8, 1, Ramp(300)))), 0);
  EXPECT_EQ(blockSizes(), std::vector<std::size_t>{300});
}

TEST_F(WaveTest, RandomlyDamagedWavInputNeverReadsOutsideItsBuffer) {
  // A fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 random(20261215);
  auto base = TestWavImage(11025, 8, 1, Ramp(9000), std::vector<std::uint8_t>(20, 1));
  for (int round = 0; round < 300; ++round) {
    auto bytes = base;
    // The length may be anything from 0 to the whole image.
    bytes.resize(random() % (bytes.size() + 1));
    for (int flips = random() % 8; flips > 0 && !bytes.empty(); --flips)
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    AudioOutRecordStart();
    WavePlayBuffer(bytes.data(), bytes.size());
    std::size_t played = 0;
    for (const auto& block : AudioOutPlayed()) played += block.bytes.size();
    // Whatever came out was taken from inside the image (plus padding of short blocks).
    EXPECT_LE(played, bytes.size() + 256) << round;
    // The result is not checked, as some damaged files remain playable. The recording starts
    // afresh each round, so these blocks don't count towards the next sum.
    WavePlayFile(file("fuzz.wav", bytes));
  }
}

TEST_F(WaveTest, DevicesAreFoundByTrimmedNameAndTheChoiceIsStored) {
  auto names = WaveDeviceList();
  ASSERT_EQ(names.size(), 2u);
  int number = -1;
  std::string upper = names[1];
  // The name is searched in capitals to show that case is ignored.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
  EXPECT_TRUE(WaveDeviceFind(upper, number));
  EXPECT_EQ(number, 1);
  EXPECT_FALSE(WaveDeviceFind("nenhum", number));

  // With two devices the valid numbers end at 1. A refused choice leaves the current one as it
  // was, still -1 here.
  EXPECT_FALSE(WaveSelectDevice(2));
  EXPECT_FALSE(WaveSelectDevice(-2));
  EXPECT_EQ(WaveDeviceId(), -1);
  EXPECT_TRUE(WaveSelectDevice(1));
  EXPECT_EQ(WaveDeviceId(), 1);
  // The choice is stored by name, not by number.
  EXPECT_EQ(SuiteIniRead("TRADUTOR", "SAIDADEAUDIO"), names[1]);

  // The stored name picks the device again at the next start.
  WaveFinish();
  EXPECT_EQ(WaveDeviceId(), 1);
  EXPECT_EQ(WaveDeviceName(5), "");
}

TEST_F(WaveTest, FinishClosesTheDeviceAndRestoresTheSwitches) {
  WaveSetFastMode(true);
  WaveSetNoWait(true);
  auto image = TestWavImage(11025, 8, 1, Ramp(300));
  WavePlayBuffer(image.data(), image.size());
  EXPECT_TRUE(AudioOutIsOpen());
  WaveFinish();
  EXPECT_FALSE(AudioOutIsOpen());
  EXPECT_FALSE(WaveFastMode());
  EXPECT_FALSE(WaveNoWait());
  EXPECT_TRUE(WaveKeyStops());
  EXPECT_FALSE(WaveBusy());
}

// The sound card (SDL's dummy driver in tests) plays in real time.
// An open device plays silence on a thread of its own: it is closed once the sound has been
// over for a while, and opened again by the next sound. After WaveFinish another player owns it.
TEST_F(WaveTest, IdleDeviceIsClosedAndTheNextSoundOpensItAgain) {
  const std::string path = file("short.wav", TestWavImage(11025, 8, 1, Ramp(1000)));
  ASSERT_EQ(WavePlayFile(path), 0);
  EXPECT_TRUE(AudioOutIsOpen());
  // 2.5 seconds is longer than the idle time after which the device is closed.
  ConsoleDelay(2500);
  EXPECT_FALSE(AudioOutIsOpen());
  AudioOutRecordStart();
  ASSERT_EQ(WavePlayFile(path), 0);
  EXPECT_EQ(blockSizes(), std::vector<std::size_t>{1000});
  EXPECT_TRUE(AudioOutIsOpen());

  WaveFinish();
  // Opened past the wave code, so an idle close still pending from the earlier sound must not
  // touch it. The test has to close it itself.
  ASSERT_EQ(AudioOutOpen(-1, 22050, 16, 1, nullptr), 0);  // as the media player takes it over
  ConsoleDelay(2500);
  EXPECT_TRUE(AudioOutIsOpen()) << "the voice's idle close left the player's device alone";
  AudioOutClose();
}

class WaveDeviceTest : public WaveTest {
 protected:
  void SetUp() override {
    WaveTest::SetUp();
    AudioOutUseInstant(false);
  }
};

TEST_F(WaveDeviceTest, FormatChangeWaitsForThePreviousSoundToEnd) {
  // Without waiting, the first call returns while its sound is still playing, so the second one
  // meets a busy device.
  WaveSetNoWait(true);
  // 2756 bytes at 11025 a second last about 250 ms; the 200 ms checked below leave some margin.
  auto first = file("first.wav", TestWavImage(11025, 8, 1, Ramp(11025 / 4)));
  auto second = file("second.wav", TestWavImage(22050, 16, 1, Ramp(2000)));
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(WavePlayFile(first), 0);
  ASSERT_EQ(WavePlayFile(second), 0);
  while (WaveBusy()) ConsoleWaitMessage();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));

  auto events = AudioOutEvents();
  auto close = std::find_if(events.begin(), events.end(),
                            [](const AudioOutEvent& e) { return e.kind == AudioOutEventKind::Close; });
  ASSERT_NE(close, events.end());
  int written = 0, played = 0;
  // Up to the first close, each block written must also have been played and none thrown away by a
  // reset: the old sound ran to its end before the format changed.
  for (auto e = events.begin(); e != close; ++e) {
    written += e->kind == AudioOutEventKind::Write;
    played += e->kind == AudioOutEventKind::Played;
    EXPECT_NE(e->kind, AudioOutEventKind::Reset);
  }
  EXPECT_GT(written, 0);
  EXPECT_EQ(played, written);
}

TEST_F(WaveDeviceTest, KeyCutsALongSoundWithinABufferAndStaysQueued) {
  WaveSetNoWait(true);
  auto path = file("long.wav", TestWavImage(11025, 8, 1, Ramp(11025 * 3)));
  ASSERT_EQ(WavePlayFile(path), 0);
  ConsoleDelay(100);
  ASSERT_TRUE(WaveBusy());
  ConsoleQueueKey('k');
  auto pressed = std::chrono::steady_clock::now();
  while (WaveBusy()) ConsoleWaitMessage();
  // About 2.9 seconds of sound are left, and a full block of 8192 bytes alone lasts some 743 ms.
  // Ending within 30 ms is possible only if queued sound is dropped, hence the reset looked for
  // below.
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(30));
  auto events = AudioOutEvents();
  EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                          [](const AudioOutEvent& e) { return e.kind == AudioOutEventKind::Reset; }));
  EXPECT_EQ(ConsoleReadKey(), 'k');
}

}  // namespace

namespace {

class WaveCardTest : public WaveTest {
 protected:
  void SetUp() override {
    WaveTest::SetUp();
    AudioOutUseInstant(false);
  }
};

TEST_F(WaveCardTest, DeviceZeroIsTheDesktopDefaultOutput) {
  auto names = WaveDeviceList();
  ASSERT_FALSE(names.empty());
  // The name is in Latin-1. The literal is split because "d" and "a" are hex digits and would
  // otherwise be read as part of the escape.
  EXPECT_EQ(names[0], "Sa\xed" "da padr\xe3o");
  EXPECT_EQ(WaveDeviceName(-1), names[0]);
  EXPECT_TRUE(WaveSelectDevice(0));
  // The count itself is one past the last valid number.
  EXPECT_FALSE(WaveSelectDevice(static_cast<int>(names.size())));
  auto image = TestWavImage(11025, 8, 1, Ramp(300));
  WavePlayBuffer(image.data(), image.size());
  EXPECT_TRUE(AudioOutIsOpen());
  while (WaveBusy()) ConsoleWaitMessage();
}

}  // namespace
