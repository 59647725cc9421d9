// The Portuguese voice started the way the program starts it (the speech settings ask for an
// engine, kind 3) speaks every prompt of the catalogue through the engine dispatch, and a key
// stops it while it plays on SDL's real-time (dummy) sound device.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/window.h"
#include "platform/audio_out.h"
#include "shell/message_texts.h"
#include "speech/speech.h"
#include "support/flow.h"
#include "tradutor/engine.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/tts.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rate = 16000;

class PortugPrompts : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    WriteSetting("TRADUTOR", "SAPI", "S");
    WriteSetting("SERVFALA", "TIPOSAPI", "3");
    soundFolder = std::filesystem::path(Home()) / "sounds";
    std::filesystem::create_directories(soundFolder);
  }
  void TearDown() override {
    FlushKeys();
    SpeechDone();
    AudioOutRecordStop();
    AudioOutUseInstant(true);
    FlowTest::TearDown();
  }
  void start() {
    SpeechInit(0, soundFolder.string());
    ASSERT_TRUE(SpeechEngineStarted()) << TtsLastError();
    ASSERT_EQ(EngineKind(), 3);
  }
  std::filesystem::path soundFolder;
};

// Milliseconds of sound the text's score asks for, at the engine's factors.
double scoreMilliseconds(const std::string& text) {
  double total = 0;
  for (const std::string& line : PortugScore(text, TtsDurationFactor(), TtsPitchFactor())) {
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    total += std::atof(line.substr(line.find(' ') + 1).c_str());
  }
  return total;
}

// Each text is heard whole: as long as its score (a refused line would leave its phoneme out,
// at least 30 ms), and loud enough to be speech, not silence.
TEST_F(PortugPrompts, EveryCatalogueTextIsSpokenWholeAndAudibly) {
  AudioOutUseInstant(true);
  start();
  for (std::string_view key : MessageKeys()) {
    const std::string text = MessageText(key);
    AudioOutRecordStart();
    SpeakText(text);
    SpeechWaitDone();
    std::vector<std::int16_t> sound;
    for (const AudioOutBlock& block : AudioOutPlayed()) {
      ASSERT_EQ(block.rate, Rate);
      ASSERT_EQ(block.bits, 16);
      for (std::size_t i = 0; i + 1 < block.bytes.size(); i += 2)
        sound.push_back(static_cast<std::int16_t>(block.bytes[i] | block.bytes[i + 1] << 8));
    }
    const long expected = std::lround(scoreMilliseconds(text) * Rate / 1000);
    EXPECT_GT(expected, Rate / 10) << key;
    // The wave playback pads a short last block to 256 bytes.
    EXPECT_GE(static_cast<long>(sound.size()), expected - 2) << key << ": " << text;
    EXPECT_LE(static_cast<long>(sound.size()), expected + 128) << key << ": " << text;
    double energy = 0;
    for (std::int16_t s : sound) energy += static_cast<double>(s) * s;
    const double rms = sound.empty() ? 0 : std::sqrt(energy / static_cast<double>(sound.size()));
    EXPECT_GT(rms, 500) << key << ": " << text;
  }
}

// The program waits for the speech to end; a key pressed meanwhile (from the desktop's side, as
// the window receives it) ends the wait, drops the queued sound and stays for the program.
TEST_F(PortugPrompts, AKeyStopsTheSpeechAtOnce) {
  AudioOutUseInstant(false);
  start();
  ConsoleOpen();  // the key is typed into the program's window
  AudioOutRecordStart();
  std::atomic<Clock::time_point::rep> pressedAt{0};
  std::thread desktop([&] {
    // Let the sound play for a while first.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (AudioOutLastBlockStart() == 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    pressedAt = Clock::now().time_since_epoch().count();
    PressKey(SDLK_x);
  });
  // Longer than the playback queue holds (about 4 s): the key comes while the engine is still
  // handing sound over.
  SpeakText("Quando chega uma mensagem nova, o programa avisa, e voc\xEA pode ouvir, responder ou apagar a "
            "mensagem sem ajuda de ningu\xE9m. Ele fala tudo o que escreve na tela.");
  SpeechWaitDone();
  const Clock::time_point stoppedAt = Clock::now();
  desktop.join();
  ASSERT_NE(AudioOutLastBlockStart(), 0) << "nothing was played";
  const auto latency = stoppedAt - Clock::time_point(Clock::duration(pressedAt.load()));
  std::cout << "key to stop: " << std::chrono::duration<double, std::milli>(latency).count() << " ms\n";
  // About a millisecond on an idle machine (the device then plays at most the one period of
  // about 8 ms it already holds); the bound allows for a loaded one.
  EXPECT_LT(latency, std::chrono::milliseconds(250));
  EXPECT_FALSE(WaveBusy());
  std::size_t dropped = 0;
  for (const AudioOutEvent& event : AudioOutEvents()) dropped += event.kind == AudioOutEventKind::Reset;
  EXPECT_GT(dropped, 0u) << "the rest of the sound was not dropped";
  EXPECT_TRUE(ConsoleKeyPressed());
  EXPECT_EQ(ConsoleReadKey(), 'x');
}

}  // namespace
