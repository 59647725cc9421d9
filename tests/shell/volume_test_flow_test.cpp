// The microphone volume test behind M in the configuration menu, driven by keys, with a known
// signal as the microphone: the instant test device for the table of levels, SDL's disk driver
// (the real capture path, at the pace of real sound) end to end.

#include "shell/volume_test.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio_in.h"
#include "platform/audio_out.h"
#include "shell/settings.h"
#include "support/flow.h"
#include "support/sound_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Ten seconds and a bit (108 blocks of 1024 bytes) of 8-bit sound swinging level steps either
// side of the centre 128 (level 128 reaches 0).
Bytes swing(int level, std::size_t count = 108 * 1024) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int value = i % 2 == 0 ? 128 + level : 128 - level;
    bytes[i] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  }
  return bytes;
}

std::string screen() {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += ScreenLine(row) + "\n";
  return text;
}

class VolumeTestFlow : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AudioOutUseInstant(true);
  }
  void TearDown() override {
    AudioInUseInstant(false);
    FlowTest::TearDown();
  }
  static std::function<void()> key(SDL_Keycode code) {
    return [code] { PressKey(code); };
  }
  static std::function<void()> text(std::string utf8) {
    return [utf8] { TypeText(utf8); };
  }
};

TEST(LevelBar, IsSixtyFourCharactersOfHalfTheLevelInMarks) {
  const struct {
    int level;
    int marks;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {64, 32}, {127, 63}, {128, 64}};
  for (const auto& c : cases) {
    const std::string bar = LevelBar(c.level);
    EXPECT_EQ(bar, std::string(c.marks, '@') + std::string(64 - c.marks, '.')) << c.level;
  }
}

TEST_F(VolumeTestFlow, LevelsGiveThePercentageAndTheRightRemark) {
  const struct {
    int level;
    const char* percent;
    const char* remark;  // nullptr: none
  } cases[] = {
      {29, "Volume: 22 por cento.", "Est\xE1 muito baixo."},
      {30, "Volume: 23 por cento.", nullptr},
      {64, "Volume: 50 por cento.", nullptr},
      {126, "Volume: 98 por cento.", nullptr},
      {127, "Volume: 99 por cento.", "Est\xE1 estourando."},
      {128, "Volume: 100 por cento.", "Est\xE1 estourando."},
  };
  AudioInUseInstant(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    AudioInInstantSignal(swing(c.level));
    KeysOnDemand({text("m")});
    EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
    const std::string shown = screen();
    EXPECT_NE(shown.find("Medindo o volume do \xE1udio gravado.\n\nFale uma frase longa ao microfone.\n"),
              std::string::npos)
        << shown;
    // The final bar on its own line, a blank line, the percentage, the remark.
    std::string expected = LevelBar(c.level) + "\n\n" + c.percent + "\n";
    if (c.remark) expected += std::string(c.remark) + "\n";
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
    for (const char* remark : {"muito baixo", "estourando"}) {
      if (!c.remark || std::string(c.remark).find(remark) == std::string::npos) {
        EXPECT_EQ(shown.find(remark), std::string::npos) << shown;
      }
    }
  }
}

TEST_F(VolumeTestFlow, PopupAndF1OfferTheMicrophoneTest) {
  AudioInUseInstant(true);
  AudioInInstantSignal(swing(64));
  std::string listed;
  // F1 lists the options; then Down opens the popup, Down moves to M, Enter runs the test.
  KeysOnDemand({key(SDLK_F1), [&] {
                  listed = screen();
                  PressKey(SDLK_DOWN);
                },
                key(SDLK_DOWN), key(SDLK_RETURN)});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  EXPECT_NE(listed.find("C - configurar usu\xE1rio\nM - Medir o volume do \xE1udio de grava\xE7\xE3o\n"),
            std::string::npos)
      << listed;
  EXPECT_NE(screen().find("Volume: 50 por cento."), std::string::npos) << screen();
}

TEST_F(VolumeTestFlow, SignalThroughTheCaptureDeviceIsMeasuredEndToEnd) {
  const std::string microphone = Home() + "/microphone.raw";
  WriteTestFile(microphone, swing(64, 11025 * 11));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", microphone.c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", (Home() + "/speaker.raw").c_str(), 1);
  KeysOnDemand({text("m")});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }, 60), FlowReturned);
  const std::string shown = screen();
  EXPECT_NE(shown.find(LevelBar(64) + "\n\nVolume: 50 por cento.\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("muito baixo"), std::string::npos) << shown;
}

TEST_F(VolumeTestFlow, DeviceThatCannotOpenIsReportedWithItsNumberAndWaitsForEnter) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", (Home() + "/no microphone.raw").c_str(), 1);
  std::string waiting;
  KeysOnDemand({text("m"), [&] {
                  waiting = screen();
                  PressKey(SDLK_RETURN);
                }});
  EXPECT_EQ(RunFlow([] { ConfigMenu(); }), FlowReturned);
  EXPECT_NE(waiting.find("Problema no dispositivo de grava\xE7\xE3o, erro n\xFAmero:\n\n1\n"), std::string::npos)
      << waiting;
  EXPECT_EQ(screen().find("Volume:"), std::string::npos) << screen();
}

}  // namespace
