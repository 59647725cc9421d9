#include "player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/window.h"
#include "platform/audio_out.h"
#include "platform/mp3_decoder.h"
#include "speech/speech.h"
#include "support/flow.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t FrameSamples = 1152;  // one MPEG-1 layer III frame

// A 12-second tone encoded by sox (LAME), and its samples as the decoder gives them.
class PlayerFlow : public FlowTest {
 protected:
  static void SetUpTestSuite() {
    const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
    const fs::path base = scratch ? scratch : fs::temp_directory_path();
    fs::create_directories(base);
    tone = base / ("player-tone-" + std::to_string(::getpid()) + ".mp3");
    const std::string command = std::string(TECORA_SOX) + " -n -r 22050 -c 1 '" + tone.string() +
                                "' synth 12 sine 440 sine 660 gain -6";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Mp3Format format;
    ASSERT_TRUE(Mp3DecoderOpen(tone.string(), format));
    rate = format.rate;
    samples.resize(static_cast<std::size_t>(Mp3DecoderLength()));
    samples.resize(Mp3DecoderRead(samples.data(), samples.size()));
    Mp3DecoderClose();
  }
  static void TearDownTestSuite() { fs::remove(tone); }
  void SetUp() override {
    FlowTest::SetUp();
    AudioOutUseInstant(true);
    AudioOutRecordStart();
    SpeechInit(0, "c:\\kalimu\\som\\folimo");
    SpeechTraceStart();
  }
  void TearDown() override {
    SpeechTraceStop();
    SpeechDone();
    AudioOutRecordStop();
    FlowTest::TearDown();
  }
  // The samples that left the device at the sound's rate (the voice plays at its own).
  static std::vector<std::int16_t> played() {
    std::vector<std::int16_t> out;
    for (const AudioOutBlock& block : AudioOutPlayed()) {
      if (block.rate != rate || block.bits != 16) continue;
      const auto* first = reinterpret_cast<const std::int16_t*>(block.bytes.data());
      out.insert(out.end(), first, first + block.bytes.size() / 2);
    }
    return out;
  }
  static std::string at(double secondsIn) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", secondsIn);
    return text;
  }
  static std::string end() { return at(static_cast<double>(samples.size()) / rate); }
  int run(std::string_view sender = "Maria") {
    int status = -1;
    EXPECT_EQ(RunFlow([&] { status = PlayerRun(tone.string(), sender); }), FlowReturned);
    return status;
  }

  static inline fs::path tone;
  static inline int rate = 0;
  static inline std::vector<std::int16_t> samples;
};

TEST(PlayerAnnouncement, SaysWhoAndHowLongInWords) {
  const struct {
    const char* sender;
    long seconds;
    const char* text;
  } cases[] = {{"Maria", 12, "Folimo de Maria, 12 segundos"},
               {"Jo\xE3o", 1, "Folimo de Jo\xE3o, 1 segundo"},
               {"Ana", 65, "Folimo de Ana, 1 minuto e 5 segundos"},
               {"Ana", 120, "Folimo de Ana, 2 minutos"},
               {"", 0, "Folimo, 0 segundos"}};
  for (const auto& c : cases) EXPECT_EQ(PlayerAnnouncement(c.sender, c.seconds), c.text);
}

// A file whose encoder wrote its Xing/Info header (LAME writes it for VBR) gives its exact,
// gapless length at once; one without it is scanned, and the scan leaves reading at the start.
TEST(Mp3Decoder, TheLengthComesFromTheEncodersHeaderOrFromAScan) {
  const fs::path base = fs::temp_directory_path();
  const struct {
    const char* name;
    const char* quality;  // sox's -C for MP3: a negative fraction is VBR
    bool fromHeader;
  } cases[] = {{"vbr", "-4.2", true}, {"cbr", "56", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = base / ("mp3-length-" + std::string(c.name) + std::to_string(::getpid()) + ".mp3");
    const std::string command = std::string(TECORA_SOX) + " -n -r 22050 -c 1 -C " + c.quality + " '" +
                                file.string() + "' synth 12 sine 440 gain -6";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Mp3Format format;
    ASSERT_TRUE(Mp3DecoderOpen(file.string(), format));
    EXPECT_EQ(format.frames, c.fromHeader ? 12 * 22050 : 0);  // the delay and padding taken off
    const std::int64_t length = Mp3DecoderLength();
    std::vector<std::int16_t> decoded(static_cast<std::size_t>(length) + 22050);
    decoded.resize(Mp3DecoderRead(decoded.data(), decoded.size()));
    EXPECT_EQ(static_cast<std::int64_t>(decoded.size()), length);
    Mp3DecoderClose();
    fs::remove(file);
  }
}

TEST_F(PlayerFlow, AnnouncesThenPlaysEverySampleToTheEnd) {
  ASSERT_EQ(rate, 22050);
  ASSERT_NEAR(static_cast<double>(samples.size()), 12.0 * rate, rate * 0.1);  // with the coder's delay
  EXPECT_EQ(run(), PlayerPlayed);
  EXPECT_EQ(ConsoleTitle(), "Sonareta - Folimo de Maria");
  EXPECT_EQ(ScreenLine(1), "Folimo de Maria, 12 segundos");
  const auto said = SpeechTrace();
  // The sender is said before the length is known, the length right after.
  const auto who = std::find(said.begin(), said.end(), "text Folimo de Maria, ");
  ASSERT_NE(who, said.end());
  EXPECT_NE(std::find(who, said.end(), "text 12 segundos"), said.end());
  EXPECT_EQ(PlayerTrace(), (std::vector<std::string>{"start 0.000", "end " + end()}));
  EXPECT_EQ(played(), samples);
}

TEST_F(PlayerFlow, ArrowsMoveFiveSecondsAndSpacePausesAndResumesWhereItWas) {
  PressKey(SDLK_RIGHT);
  PressKey(SDLK_RIGHT);
  PressKey(SDLK_SPACE);
  KeysOnDemand({[] { PressKey(SDLK_LEFT); }, [] { PressKey(SDLK_SPACE); }});  // while paused
  EXPECT_EQ(run(), PlayerPlayed);
  EXPECT_EQ(PlayerTrace(), (std::vector<std::string>{"start 0.000", "seek 5.000", "seek 10.000",
                                                     "pause 10.000", "seek 5.000", "play 5.000",
                                                     "end " + end()}));
  // After a move the decoder rebuilds its state without the sound before the target: from the
  // next frame on the samples are those of playing through, but for rounding.
  const std::vector<std::int16_t> out = played();
  ASSERT_EQ(out.size(), samples.size() - 5 * rate);
  int worst = 0;
  for (std::size_t i = FrameSamples; i < out.size(); ++i) {
    worst = std::max(worst, std::abs(out[i] - samples[5 * rate + i]));
  }
  EXPECT_LE(worst, 2);
}

TEST_F(PlayerFlow, HomeRestartsMovesStayInsideTheSoundAndEscCloses) {
  for (SDL_Keycode key : {SDLK_LEFT, SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_HOME, SDLK_SPACE}) {
    PressKey(key);
  }
  KeysOnDemand({[] { PressKey(SDLK_ESCAPE); }});
  EXPECT_EQ(run(), PlayerPlayed);
  EXPECT_EQ(PlayerTrace(), (std::vector<std::string>{"start 0.000", "seek 0.000", "seek 5.000",
                                                     "seek 10.000", "seek " + end(), "seek 0.000",
                                                     "pause 0.000", "stop 0.000"}));
  EXPECT_TRUE(played().empty());
}

TEST_F(PlayerFlow, UpAndDownChangeTheVolumeOfWhatIsPlayed) {
  for (SDL_Keycode key : {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_UP}) PressKey(key);
  EXPECT_EQ(run(), PlayerPlayed);
  EXPECT_EQ(PlayerTrace(), (std::vector<std::string>{"start 0.000", "volume 90", "volume 80",
                                                     "volume 70", "volume 80", "end " + end()}));
  std::vector<std::int16_t> softer = samples;
  for (std::int16_t& sample : softer) sample = static_cast<std::int16_t>(sample * 80 / 100);
  EXPECT_EQ(played(), softer);
}

TEST_F(PlayerFlow, AFileWithoutSoundIsSaidAndPlaysNothing) {
  const fs::path bad = fs::path(Home()) / "not a sound.mp3";
  std::FILE* file = std::fopen(bad.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("this is no MP3 at all, only text that goes on for a while\n", file);
  std::fclose(file);
  int status = -1;
  EXPECT_EQ(RunFlow([&] { status = PlayerRun(bad.string(), ""); }), FlowReturned);
  EXPECT_EQ(status, PlayerBadSound);
  EXPECT_EQ(ScreenLine(1), "N\xE3o consegui ler o som deste folimo.");
  EXPECT_EQ(PlayerRun((fs::path(Home()) / "missing.mp3").string(), ""), PlayerBadSound);
  EXPECT_TRUE(played().empty());
}

}  // namespace
