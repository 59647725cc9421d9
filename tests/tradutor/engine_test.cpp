// The engine dispatch: which engine a kind selects, the wait for silence after a start, and the
// window messages serviced by every busy question.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>

#include "support/flow.h"
#include "tradutor/engine.h"

namespace {

class EngineTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // The null engine takes the place of the real ones: it records the calls it gets and can be
    // scripted to be busy or to fail.
    EngineUseNull(true);
  }
  void TearDown() override {
    EngineUseNull(false);
    FlowTest::TearDown();
  }
};

using Clock = std::chrono::steady_clock;

TEST_F(EngineTest, EveryKindButThreeFourAnd54SelectsTheFirstEspeakBinding) {
  const struct {
    int kind;
    const char* engine;
  } cases[] = {
      {0, "espeak-ng"},  {1, "espeak-ng"},         {2, "espeak-ng"}, {5, "espeak-ng"},
      {99, "espeak-ng"}, {-7, "espeak-ng"},        {54, "espeak-ng 54"},
      {4, "speech-dispatcher"}, {3, "portug"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineName(c.kind), c.engine) << c.kind;
    // The kind is kept as it was asked for, even when it has no engine of its own: after 99,
    // EngineKind still answers 99.
    EngineStart(1, 0, 0, c.kind, "");
    EXPECT_EQ(EngineKind(), c.kind);
  }
}

TEST_F(EngineTest, StartReturnsOnlyWhenTheEngineIsSilent) {
  // The script gives three busy answers and then silence. At 50 ms of waiting for each, the start
  // takes at least 150 ms.
  EngineNullScript(3, false);
  Clock::time_point begun = Clock::now();
  EXPECT_TRUE(EngineStart(2, -3, 7, 99, ""));
  EXPECT_GE(Clock::now() - begun, std::chrono::milliseconds(3 * 50));
  EXPECT_FALSE(EngineBusy(true));
  // The blank at the end comes before the last argument, which is empty. Busy questions are not
  // recorded.
  EXPECT_EQ(EngineNullCalls(), std::vector<std::string>{"start 2 -3 7 "});
}

TEST_F(EngineTest, AFailedStartReturnsAtOnceWithoutWaiting) {
  EngineNullScript(3, true);
  Clock::time_point begun = Clock::now();
  EXPECT_FALSE(EngineStart(1, 0, 0, 5, "x.wav"));
  EXPECT_LT(Clock::now() - begun, std::chrono::milliseconds(50));
  EXPECT_TRUE(EngineBusy(false)) << "the start asked the engine whether it was busy";
}

TEST_F(EngineTest, BusyServicesWindowMessagesEvenWhenSilent) {
  PressKey(SDLK_a);
  SDL_PumpEvents();
  // Peeking leaves the key in the queue, so when it is gone below, EngineBusy has taken it.
  ASSERT_GT(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 0);
  EXPECT_FALSE(EngineBusy(false));
  EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 0);
}

TEST_F(EngineTest, OperationsReachTheActiveEngineInOrder) {
  ASSERT_TRUE(EngineStart(1, 0, 0, 5, ""));
  // \xe1 is á in Windows-1252; the byte reaches the engine unconverted.
  EngineSpeak("Ol\xe1");
  EngineStop();
  EngineFinish();
  EXPECT_EQ(EngineNullCalls(),
            (std::vector<std::string>{"start 1 0 0 ", "speak Ol\xe1", "stop", "finish"}));
}

}  // namespace
