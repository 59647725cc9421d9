// The speech engine's playback stream on SDL2 (sound card) or the instant test stream.
// Implemented: open/close at a rate, a bounded queue that writers wait on, purge, the playing
// state with a call when the stream drains, and a record of what was played.

#include "platform/sample_stream.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/audio_seam.h"

namespace {

constexpr int queueMilliseconds = 500;

struct Driver {
  bool (*open)(int rate);
  void (*afterWrite)();  // under queueLock
  void (*close)();
};

// The queue, shared by the writers and the device thread; everything below is under queueLock.
std::mutex queueLock;
std::condition_variable roomFreed;
std::vector<std::int16_t> ring;
std::size_t ringHead = 0;
std::size_t ringQueued = 0;
std::uint64_t purges = 0;  // writers that began before a purge give up
bool streamOpen = false;
bool deviceHolding = false;  // the device's last period carried samples
bool purgeAwaitingSilence = false;
SampleStreamDrained drainedRoutine = nullptr;
int period = 0;

AudioInstantChoice instantChoice;
const struct Driver* openDriver = nullptr;

std::atomic<bool> recording{false};
std::atomic<std::size_t> playedCount{0};
std::atomic<std::int64_t> firstSampleAt{0};
std::atomic<std::int64_t> silentAfterPurgeAt{0};

std::int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Takes up to count samples from the queue into out; answers how many. Under queueLock.
std::size_t takeQueued(std::int16_t* out, std::size_t count) {
  std::size_t taken = std::min(count, ringQueued);
  for (std::size_t i = 0; i < taken; ++i) out[i] = ring[(ringHead + i) % ring.size()];
  ringHead = (ringHead + taken) % ring.size();
  ringQueued -= taken;
  return taken;
}

void notePlayed(std::size_t count, bool afterIdle) {
  if (count == 0) return;
  if (afterIdle) firstSampleAt.store(nowNanos(), std::memory_order_relaxed);
  if (recording.load(std::memory_order_relaxed)) playedCount += count;
}

// ---- sound card through SDL ----

SDL_AudioDeviceID sdlDevice = 0;

// Runs on SDL's audio thread.
void SDLCALL sdlFeed(void*, Uint8* stream, int length) {
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t wanted = static_cast<std::size_t>(length) / sizeof(std::int16_t);
  SampleStreamDrained drained = nullptr;
  std::size_t taken = 0;
  bool afterIdle = false;
  {
    std::lock_guard lock(queueLock);
    taken = takeQueued(out, wanted);
    afterIdle = taken > 0 && !deviceHolding;
    if (taken == 0 && deviceHolding) drained = drainedRoutine;
    if (taken == 0 && purgeAwaitingSilence) {
      silentAfterPurgeAt.store(nowNanos(), std::memory_order_relaxed);
      purgeAwaitingSilence = false;
    }
    deviceHolding = taken > 0;
  }
  std::fill(out + taken, out + wanted, std::int16_t{0});
  if (taken > 0) roomFreed.notify_all();
  notePlayed(taken, afterIdle);
  if (drained) drained();
}

// A device period of 5 to 10 ms, so a purge is heard within that and a first sample written to
// an idle stream leaves as soon, while the device still gets a period it can keep up with.
Uint16 sdlPeriod(int rate) {
  Uint16 samples = 64;
  while (samples * 2 <= rate / 100) samples = static_cast<Uint16>(samples * 2);
  return samples;
}

bool sdlOpen(int rate) {
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = sdlPeriod(rate);
  wanted.callback = sdlFeed;
  SDL_AudioSpec obtained{};
  sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (sdlDevice == 0) return false;
  period = obtained.samples;
  SDL_PauseAudioDevice(sdlDevice, 0);
  return true;
}

void sdlAfterWrite() {}

void sdlClose() {
  SDL_CloseAudioDevice(sdlDevice);
  sdlDevice = 0;
}

const Driver sdlDriver{sdlOpen, sdlAfterWrite, sdlClose};

// ---- the instant stream: every sample played the moment it is queued ----

bool instantOpen(int rate) {
  period = std::max(1, rate / 100);
  return true;
}

void instantAfterWrite() {
  std::int16_t played[256];
  bool afterIdle = true;
  while (ringQueued > 0) {
    notePlayed(takeQueued(played, std::size(played)), afterIdle);
    afterIdle = false;
  }
}

void instantClose() {}

const Driver instantDriver{instantOpen, instantAfterWrite, instantClose};

const Driver& driver() {
  return AudioInstantChosen(instantChoice) ? instantDriver : sdlDriver;
}

}  // namespace

bool SampleStreamOpen(int rate, SampleStreamDrained drained) {
  SampleStreamClose();
  if (rate < 1000 || rate > 192000) return false;
  {
    std::lock_guard lock(queueLock);
    ring.assign(static_cast<std::size_t>(rate) * queueMilliseconds / 1000, 0);
    ringHead = ringQueued = 0;
    deviceHolding = purgeAwaitingSilence = false;
    drainedRoutine = drained;
  }
  const Driver& chosen = driver();
  if (!chosen.open(rate)) return false;
  std::lock_guard lock(queueLock);
  openDriver = &chosen;
  streamOpen = true;
  return true;
}

bool SampleStreamIsOpen() {
  std::lock_guard lock(queueLock);
  return streamOpen;
}

bool SampleStreamWrite(const std::int16_t* samples, std::size_t count) {
  std::unique_lock lock(queueLock);
  const std::uint64_t purgesAtStart = purges;
  while (count > 0) {
    if (!streamOpen || purges != purgesAtStart) return false;
    if (ringQueued == ring.size()) {
      roomFreed.wait(lock);
      continue;
    }
    std::size_t room = ring.size() - ringQueued;
    std::size_t n = std::min(count, room);
    for (std::size_t i = 0; i < n; ++i) ring[(ringHead + ringQueued + i) % ring.size()] = samples[i];
    ringQueued += n;
    openDriver->afterWrite();
    samples += n;
    count -= n;
  }
  return true;
}

void SampleStreamPurge() {
  {
    std::lock_guard lock(queueLock);
    ++purges;
    ringHead = ringQueued = 0;
    deviceHolding = false;  // the period under way ends the sound; nobody waits for it
    if (!streamOpen) return;
    if (openDriver == &instantDriver) {
      silentAfterPurgeAt.store(nowNanos(), std::memory_order_relaxed);
    } else {
      purgeAwaitingSilence = true;
    }
  }
  roomFreed.notify_all();
}

bool SampleStreamPlaying() {
  std::lock_guard lock(queueLock);
  return streamOpen && (ringQueued > 0 || deviceHolding);
}

void SampleStreamClose() {
  const Driver* closing = nullptr;
  {
    std::lock_guard lock(queueLock);
    if (!streamOpen) return;
    streamOpen = false;
    ++purges;
    ringHead = ringQueued = 0;
    deviceHolding = false;
    closing = openDriver;
    openDriver = nullptr;
  }
  roomFreed.notify_all();
  closing->close();
  period = 0;
}

int SampleStreamPeriod() { return period; }

void SampleStreamUseInstant(bool on) {
  AudioInstantSet(instantChoice, on);
}

void SampleStreamRecordStart() {
  playedCount = 0;
  recording = true;
}

void SampleStreamRecordStop() { recording = false; }

std::size_t SampleStreamPlayedCount() { return playedCount.load(); }

std::int64_t SampleStreamFirstSampleAt() { return firstSampleAt.load(); }

std::int64_t SampleStreamSilentAfterPurgeAt() { return silentAfterPurgeAt.load(); }
