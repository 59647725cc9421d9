// The one wait of the program: a watched descriptor or a timer ends it and runs its slot, the
// deadline ends it, and nothing else wakes it. Each case runs twice: with SDL's events started
// (a watcher thread posts the readiness into SDL's queue) and before they are (the waiting
// thread polls the descriptors itself).

#include "platform/events.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::vector<int> readySlotCalls;
int timerSlotCalls = 0;

void recordReady(int descriptor) { readySlotCalls.push_back(descriptor); }
void countTimer() { ++timerSlotCalls; }

// Takes every waiting event; the kinds in order.
std::vector<EventKind> drain() {
  std::vector<EventKind> kinds;
  WindowEvent event;
  while (EventPoll(event)) kinds.push_back(event.kind);
  return kinds;
}

class EventWaitTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    }
    drain();
    ASSERT_EQ(pipe(ends), 0);
    readySlotCalls.clear();
    timerSlotCalls = 0;
  }
  void TearDown() override {
    EventUnwatch(ends[0]);
    EventCancelTimer(countTimer);
    close(ends[0]);
    close(ends[1]);
    drain();
    if (GetParam()) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  // Writes a byte into the pipe from another thread after the pause.
  std::thread writeLater(std::chrono::milliseconds pause) {
    return std::thread([this, pause] {
      std::this_thread::sleep_for(pause);
      ASSERT_EQ(write(ends[1], "x", 1), 1);
    });
  }

  int ends[2] = {-1, -1};
};

TEST_P(EventWaitTest, AWatchedPipeEndsTheWaitAndItsSlotRuns) {
  EventWatch(ends[0], Watch::Readable, recordReady);
  EventSetTimer(countTimer, EventClock::now() + 60s);  // set, but far off
  std::thread writer = writeLater(200ms);
  const auto start = EventClock::now();
  EXPECT_TRUE(EventWaitUntil(start + 60s));
  const auto waited = EventClock::now() - start;
  writer.join();
  EXPECT_GE(waited, 200ms);
  EXPECT_LT(waited, 30s) << "the byte, not the deadline, ended the wait";
  EXPECT_TRUE(readySlotCalls.empty()) << "slots run in EventPoll, not in the wait";
  EXPECT_EQ(drain(), std::vector<EventKind>{EventKind::Ready});
  EXPECT_EQ(readySlotCalls, std::vector<int>{ends[0]});
  EXPECT_EQ(timerSlotCalls, 0);
}

TEST_P(EventWaitTest, ADescriptorReadyAlreadyEndsTheWaitWithoutBlocking) {
  ASSERT_EQ(write(ends[1], "x", 1), 1);
  EventWatch(ends[0], Watch::Readable, recordReady);
  const unsigned long before = EventWakeups();
  EXPECT_TRUE(EventWaitUntil(EventNoDeadline));
  EXPECT_EQ(EventWakeups(), before);
  EXPECT_EQ(drain(), std::vector<EventKind>{EventKind::Ready});
  // Unread, it stays ready: the next wait ends at once again.
  EXPECT_TRUE(EventWaitUntil(EventNoDeadline));
  EXPECT_EQ(drain(), std::vector<EventKind>{EventKind::Ready});
  EXPECT_EQ(readySlotCalls, (std::vector<int>{ends[0], ends[0]}));
}

TEST_P(EventWaitTest, TheDeadlineEndsTheWaitWhenNothingHappens) {
  EventWatch(ends[0], Watch::Readable, recordReady);
  const auto start = EventClock::now();
  EXPECT_FALSE(EventWaitUntil(start + 150ms));
  EXPECT_GE(EventClock::now() - start, 150ms);
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(readySlotCalls.empty());
}

TEST_P(EventWaitTest, ATimerEndsTheWaitOnceAndIsForgotten) {
  EventSetTimer(countTimer, EventClock::now() + 60s);
  EventSetTimer(countTimer, EventClock::now() + 150ms);  // moved, not added
  const auto start = EventClock::now();
  EXPECT_TRUE(EventWaitUntil(start + 60s));
  EXPECT_GE(EventClock::now() - start, 150ms);
  EXPECT_LT(EventClock::now() - start, 30s);
  EXPECT_EQ(drain(), std::vector<EventKind>{EventKind::Timer});
  EXPECT_EQ(timerSlotCalls, 1);
  EXPECT_FALSE(EventWaitUntil(EventClock::now() + 100ms));
  EXPECT_EQ(timerSlotCalls, 1);
}

TEST_P(EventWaitTest, ACancelledTimerAndAnUnwatchedDescriptorWakeNothing) {
  EventSetTimer(countTimer, EventClock::now() + 50ms);
  EventCancelTimer(countTimer);
  ASSERT_EQ(write(ends[1], "x", 1), 1);
  EventWatch(ends[0], Watch::Readable, recordReady);
  EXPECT_TRUE(EventWaitUntil(EventNoDeadline));  // noticed, not yet handed out
  EventUnwatch(ends[0]);
  EXPECT_FALSE(EventWaitUntil(EventClock::now() + 200ms));
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(readySlotCalls.empty());
  EXPECT_EQ(timerSlotCalls, 0);
}

// Counted, not timed: while the wait blocks with a silent descriptor watched and a timer far
// off, the waiting thread is not woken at all; the byte then wakes it exactly once.
TEST_P(EventWaitTest, NothingElseWakesTheWait) {
  EventWatch(ends[0], Watch::Readable, recordReady);
  EventSetTimer(countTimer, EventClock::now() + 600s);
  const unsigned long before = EventWakeups();
  unsigned long whileIdle = 0;
  std::thread writer([&] {
    std::this_thread::sleep_for(1500ms);
    whileIdle = EventWakeups() - before;
    ASSERT_EQ(write(ends[1], "x", 1), 1);
  });
  EXPECT_TRUE(EventWaitUntil(EventNoDeadline));
  writer.join();
  EXPECT_EQ(whileIdle, 0u);
  EXPECT_EQ(EventWakeups() - before, 1u);
  EXPECT_EQ(drain(), std::vector<EventKind>{EventKind::Ready});
}

INSTANTIATE_TEST_SUITE_P(EventsStartedOrNot, EventWaitTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SdlEvents" : "NoSdlEvents"; });

// Messages posted by other threads (speech, sound) end the wait as before.
TEST(EventWait, APostedWakeupEndsTheWait) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  std::thread poster([] {
    std::this_thread::sleep_for(100ms);
    EventPostWakeup(78);
  });
  const auto start = EventClock::now();
  EXPECT_TRUE(EventWaitUntil(start + 60s));
  poster.join();
  EXPECT_LT(EventClock::now() - start, 30s);
  EXPECT_EQ(drain(), std::vector<EventKind>{EventKind::Wakeup});
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
