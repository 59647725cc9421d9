// The front-end with a speech engine: which settings start one and with what, a failed start
// keeping the built-in voice, texts going to the engine, stops, and the whole program speaking
// through espeak-ng with a key silencing it.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/sample_stream.h"
#include "shell/program.h"
#include "speech/speech.h"
#include "support/flow.h"
#include "support/voice_fixture.h"
#include "tradutor/engine.h"

namespace {

using Calls = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class EngineBranchTest : public VoiceTest {
 protected:
  void TearDown() override {
    VoiceTest::TearDown();
    EngineUseNull(false);
  }
  // Starts the front-end again on the null engine with these settings.
  void restart(const char* sapi, const char* voice, const char* rate, const char* pitch, const char* kind,
               bool failStart = false) {
    SpeechDone();
    SuiteIniWrite("TRADUTOR", "SAPI", sapi);
    SuiteIniWrite("SERVFALA", "VOZ", voice);
    SuiteIniWrite("SERVFALA", "VELOCIDADE", rate);
    SuiteIniWrite("SERVFALA", "TOM", pitch);
    SuiteIniWrite("SERVFALA", "TIPOSAPI", kind);
    EngineUseNull(true);
    EngineNullScript(0, failStart);
    SpeechInit(3, "");
    SpeechTraceStart();
  }
};

TEST_F(EngineBranchTest, SettingsChooseTheEngineAndItsNumbers) {
  const struct {
    const char *sapi, *voice, *rate, *pitch, *kind;
    Calls expected;
  } cases[] = {
      {"S", "2", "5", "3", "5", {"start 2 5 3 "}},
      {"sim", "2", "15", "3", "99", {"start 2 0 3 "}},  // a rate above 10 is too fast but for kind 4
      {"S", "2", "150", "110", "4", {"start 2 150 110 "}},
      {"S", "", "", "", "", {"start 0 0 0 "}},
      {"S", "dois", " 7 ", "x", "54", {"start 0 7 0 "}},
      {"N", "2", "5", "3", "5", {}},
      {"nao", "2", "5", "3", "5", {}},
      {"", "2", "5", "3", "5", {}},
  };
  for (const auto& c : cases) {
    restart(c.sapi, c.voice, c.rate, c.pitch, c.kind);
    EXPECT_EQ(EngineNullCalls(), c.expected) << c.sapi << " " << c.rate << " " << c.kind;
    EXPECT_EQ(SpeechEngineStarted(), !c.expected.empty());
  }
}

TEST_F(EngineBranchTest, AFailedStartLeavesTheBuiltInVoice) {
  restart("S", "1", "0", "0", "5", true);
  EXPECT_FALSE(SpeechEngineStarted());
  SpeakText("bom dia");
  EXPECT_EQ(spoken(), Calls{"word bom dia"});
  EXPECT_EQ(EngineNullCalls(), Calls{"start 1 0 0 "});
}

TEST_F(EngineBranchTest, TextsGoWholeToTheEngineAndDoneFinishesIt) {
  restart("S", "1", "0", "0", "5");
  SpeakText("Ol\xe1, 007 guarda-chuva!");
  SpeakWriteLn("");
  EXPECT_EQ(spoken(), Calls{}) << "the built-in voice said nothing";
  SpeechDone();
  EXPECT_EQ(EngineNullCalls(),
            (Calls{"start 1 0 0 ", "speak Ol\xe1, 007 guarda-chuva!", "speak ", "finish"}));
  EXPECT_FALSE(SpeechEngineStarted());
}

TEST_F(EngineBranchTest, AStopReachesTheEngineOnlyWhileItSpeaksExceptTheOwnVoice) {
  restart("S", "1", "0", "0", "5");
  SpeechStop();
  EngineNullScript(5, false);
  SpeechStop();
  EXPECT_EQ(EngineNullCalls(), (Calls{"start 1 0 0 ", "stop"}));

  restart("S", "1", "0", "0", "3");
  SpeechStop();
  EXPECT_EQ(EngineNullCalls(), (Calls{"start 1 0 0 ", "stop"}));
}

TEST_F(EngineBranchTest, AKeyWhileTheEngineSpeaksStopsItAndTheNextTextIsNotSaid) {
  restart("S", "1", "0", "0", "5");
  ConsoleOpen();  // the key is typed into the program's window
  SpeakText("primeiro");
  EngineNullScript(1000000, false);  // speaks until stopped
  std::thread key([] {
    std::this_thread::sleep_for(100ms);
    PressKey(SDLK_x);
  });
  SpeakText("segundo");  // waits while the first is spoken
  key.join();
  EXPECT_EQ(EngineNullCalls(), (Calls{"start 1 0 0 ", "speak primeiro", "stop"}));
  EXPECT_TRUE(ConsoleKeyPressed()) << "the key stays queued for the caller";
}

// The window closed while the engine speaks: the program ends with the engine stopped and
// finished (a finished espeak-ng has no thread left to outlive the process), without waiting for
// the speech, and once only.
TEST_F(EngineBranchTest, TheWindowClosedWhileTheEngineSpeaksStopsAndFinishesItOnce) {
  restart("S", "1", "0", "0", "5");
  const int status = RunFlow([] {
    ConsoleOpen();
    SpeakText("primeiro");
    EngineNullScript(1000000, false);  // speaks until stopped
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    SpeakText("segundo");  // the wait for the first text sees the request
  });
  EXPECT_EQ(status, 0);
  const Calls ended{"start 1 0 0 ", "speak primeiro", "stop", "finish"};
  EXPECT_EQ(EngineNullCalls(), ended);
  EXPECT_FALSE(SpeechEngineStarted());
  EngineNullScript(0, false);  // an engine left speaking would keep the front-end's end waiting
  SpeechDone();
  EXPECT_EQ(EngineNullCalls(), ended);
}

// The real engine: the program's greeting goes to espeak-ng, and a key silences it.
TEST_F(EngineBranchTest, TheProgramSpeaksThroughEspeakAndAKeySilencesIt) {
  SpeechDone();
  SuiteIniWrite("TRADUTOR", "SAPI", "S");
  SuiteIniWrite("SERVFALA", "TIPOSAPI", "5");
  SampleStreamUseInstant(false);
  SampleStreamRecordStart();
  ProgramStart();
  EXPECT_TRUE(SpeechEngineStarted());
  Calls said = SpeechTrace();
  ASSERT_FALSE(said.empty());
  // The greeting's recording plays; the version number after it is text for the engine.
  EXPECT_EQ(said.front(), "sound FLINIC");
  EXPECT_NE(std::find(said.begin(), said.end(), "text 1.1"), said.end());
  for (const std::string& entry : said) EXPECT_FALSE(entry.starts_with("word ")) << entry;

  // A key while it speaks: the wait for the next text ends, the engine falls silent.
  SpeakText("Uma frase comprida, que leva alguns segundos para ser dita do come\xe7o ao fim.");
  std::atomic<std::int64_t> keyAt{0};
  std::thread key([&] {
    Clock::time_point end = Clock::now() + 10s;
    while (SampleStreamPlayedCount() < 22050 / 2 && Clock::now() < end) std::this_thread::sleep_for(2ms);
    keyAt = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    PressKey(SDLK_SPACE);
  });
  SpeakText("Esta n\xe3o \xe9 dita.");
  key.join();
  const auto returnedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  ASSERT_GT(keyAt.load(), 0);
  EXPECT_GT(SampleStreamPlayedCount(), 22050u / 2);
  EXPECT_LT(returnedAt - keyAt.load(), std::chrono::nanoseconds(200ms).count());
  std::size_t playedAtStop = SampleStreamPlayedCount();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(SampleStreamPlayedCount(), playedAtStop) << "the engine went on speaking";
  EXPECT_FALSE(SpeechBusy());
  EXPECT_TRUE(ConsoleKeyPressed()) << "the key stays queued for the caller";
}

}  // namespace
