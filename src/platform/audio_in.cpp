// Wave input on SDL2 (the microphone, or whatever SDL's audio driver offers as one) or the
// instant test device.
// Implemented: open/close of the default capture device with a PCM format, the queue of caller
// buffers filled in order with done flags and an optional wake-up per finished buffer, start,
// stop, reset.

#include "platform/audio_in.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/audio_seam.h"
#include "platform/events.h"

namespace {

struct Driver {
  int (*open)(int rate, int bits, int channels);
  void (*lock)();
  void (*unlock)();
  void (*run)(bool on);  // starts or pauses capture
  void (*queued)();      // a buffer was queued while capture may run
  void (*close)();
};

constexpr std::size_t queueSize = 32;
std::array<AudioInBuffer*, queueSize> queue{};
std::size_t queueHead = 0;
std::size_t queueCount = 0;
std::size_t headFilled = 0;  // bytes of the head buffer already recorded
bool notifyCaller = false;
bool deviceOpen = false;
int openBits = 0;
AudioInstantChoice instantChoice{.recording = true};

// Hands the head buffer back with the bytes it holds; called with the device locked.
void finishHead() {
  AudioInBuffer& head = *queue[queueHead];
  head.recorded.store(headFilled, std::memory_order_relaxed);
  head.done.store(true, std::memory_order_release);
  queueHead = (queueHead + 1) % queueSize;
  --queueCount;
  headFilled = 0;
  if (notifyCaller) EventPostWakeup(AudioInWakeMessage);
}

// Copies captured sound into the queued buffers, in order; what finds no buffer is lost.
void captured(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0 && queueCount > 0) {
    AudioInBuffer& head = *queue[queueHead];
    std::size_t piece = std::min(count, head.size - headFilled);
    std::memcpy(head.bytes + headFilled, bytes, piece);
    headFilled += piece;
    bytes += piece;
    count -= piece;
    if (headFilled == head.size) finishHead();
  }
}

bool recordableFormat(int rate, int bits, int channels) {
  return rate >= 1000 && rate <= 384000 && (bits == 8 || bits == 16) && (channels == 1 || channels == 2);
}

// ---- the microphone through SDL ----

SDL_AudioDeviceID sdlDevice = 0;

bool sdlReady() {
  return SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Runs on SDL's capture thread with the device lock held.
void SDLCALL sdlCaptured(void*, Uint8* stream, int length) {
  captured(stream, static_cast<std::size_t>(length));
}

// A device period of about 20 ms: buffers finish close to when their last sample was spoken.
Uint16 sdlPeriod(int rate) {
  Uint16 samples = 64;
  while (samples * 2 <= rate / 50) samples = static_cast<Uint16>(samples * 2);
  return samples;
}

int sdlOpen(int rate, int bits, int channels) {
  if (!sdlReady()) return AudioInErrorGeneral;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = sdlPeriod(rate);
  wanted.callback = sdlCaptured;
  SDL_AudioSpec obtained{};
  // No allowed changes: SDL converts from whatever the microphone gives. Opened paused.
  sdlDevice = SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
  return sdlDevice == 0 ? AudioInErrorGeneral : 0;
}

void sdlLock() { SDL_LockAudioDevice(sdlDevice); }
void sdlUnlock() { SDL_UnlockAudioDevice(sdlDevice); }
// Pausing takes the device lock, so no callback is running once it returns.
void sdlRun(bool on) { SDL_PauseAudioDevice(sdlDevice, on ? 0 : 1); }
void sdlQueued() {}

void sdlClose() {
  SDL_CloseAudioDevice(sdlDevice);
  sdlDevice = 0;
}

const Driver sdlDriver{sdlOpen, sdlLock, sdlUnlock, sdlRun, sdlQueued, sdlClose};

// ---- the instant device: every queued buffer filled at once from the test's signal ----

std::vector<std::uint8_t> instantSignal;
std::size_t instantPosition = 0;
bool instantRunning = false;

void instantFill() {
  if (!instantRunning) return;
  const std::uint8_t silence = openBits == 8 ? 128 : 0;
  std::array<std::uint8_t, 4096> piece;
  while (queueCount > 0) {
    std::size_t wanted = std::min(piece.size(), queue[queueHead]->size - headFilled);
    std::size_t fromSignal = std::min(wanted, instantSignal.size() - instantPosition);
    std::memcpy(piece.data(), instantSignal.data() + instantPosition, fromSignal);
    std::memset(piece.data() + fromSignal, silence, wanted - fromSignal);
    instantPosition += fromSignal;
    captured(piece.data(), wanted);
  }
}

int instantOpen(int, int, int) {
  instantRunning = false;
  return 0;
}
void instantNoLock() {}
void instantRun(bool on) {
  instantRunning = on;
  instantFill();
}
void instantClose() { instantRunning = false; }

const Driver instantDriver{instantOpen, instantNoLock, instantNoLock, instantRun, instantFill, instantClose};

const Driver& driver() {
  return AudioInstantChosen(instantChoice) ? instantDriver : sdlDriver;
}

// The driver a device was opened on stays in charge of it until it is closed.
const Driver* openDriver = nullptr;

}  // namespace

int AudioInOpen(int rate, int bits, int channels, bool notify) {
  AudioInClose();
  if (!recordableFormat(rate, bits, channels)) return AudioInErrorBadFormat;
  // The wake-ups are window events, which need SDL's event queue even before the window.
  if (notify && SDL_WasInit(SDL_INIT_EVENTS) == 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
    return AudioInErrorGeneral;
  queueHead = queueCount = headFilled = 0;
  notifyCaller = notify;
  openBits = bits;
  const Driver& chosen = driver();
  int result = chosen.open(rate, bits, channels);
  if (result != 0) return result;
  openDriver = &chosen;
  deviceOpen = true;
  return 0;
}

bool AudioInIsOpen() { return deviceOpen; }

bool AudioInAddBuffer(AudioInBuffer& buffer) {
  if (!deviceOpen || buffer.size == 0) return false;
  buffer.recorded.store(0, std::memory_order_relaxed);
  buffer.done.store(false, std::memory_order_relaxed);
  openDriver->lock();
  bool room = queueCount < queueSize;
  if (room) {
    queue[(queueHead + queueCount) % queueSize] = &buffer;
    ++queueCount;
  }
  openDriver->unlock();
  if (room) openDriver->queued();
  return room;
}

void AudioInStart() {
  if (deviceOpen) openDriver->run(true);
}

void AudioInStop() {
  if (!deviceOpen) return;
  openDriver->run(false);
  openDriver->lock();
  if (queueCount > 0 && headFilled > 0) finishHead();
  openDriver->unlock();
}

void AudioInReset() {
  if (!deviceOpen) return;
  openDriver->run(false);
  openDriver->lock();
  while (queueCount > 0) finishHead();
  openDriver->unlock();
}

void AudioInClose() {
  if (!deviceOpen) return;
  AudioInReset();
  openDriver->close();
  openDriver = nullptr;
  deviceOpen = false;
}

void AudioInUseInstant(bool on) {
  AudioInstantSet(instantChoice, on);
}

void AudioInInstantSignal(std::vector<std::uint8_t> bytes) {
  instantSignal = std::move(bytes);
  instantPosition = 0;
}
