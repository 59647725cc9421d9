// Wave output on SDL2 (sound card) or the instant test device.
// Implemented: device list and names, open/close with a PCM format, the block queue with a
// done call per finished block, reset, and a record of what was played for tests.

#include "platform/audio_out.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/audio_seam.h"
#include "platform/text.h"

namespace {

struct Driver {
  int (*deviceCount)();
  std::string (*deviceName)(int device);
  int (*open)(int device, int rate, int bits, int channels);
  bool (*write)(std::intptr_t block, const std::uint8_t* bytes, std::size_t count);
  void (*reset)();
  void (*close)();
};

AudioOutDone doneRoutine = nullptr;
bool streamOpen = false;
int openRate = 0;
int openBits = 0;
int openChannels = 0;
bool instantChosen = false;
bool instantFromEnvironment = false;

std::atomic<bool> recording{false};
std::mutex recordMutex;
std::vector<AudioOutEvent> recordedEvents;
std::vector<AudioOutBlock> recordedBlocks;
std::atomic<std::int64_t> lastBlockStart{0};

std::int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void note(AudioOutEventKind kind, std::intptr_t block, std::size_t count) {
  if (!recording.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(recordMutex);
  recordedEvents.push_back({kind, block, count});
}

// Only the formats the modules use and the device can take: 8- or 16-bit PCM, 1-8 channels.
bool playableFormat(int rate, int bits, int channels) {
  return rate >= 1000 && rate <= 384000 && (bits == 8 || bits == 16) && channels >= 1 &&
         channels <= 8;
}

// ---- sound card through SDL ----

constexpr std::size_t sdlRingSize = 32;
struct QueuedBlock {
  std::intptr_t block;
  const std::uint8_t* bytes;
  std::size_t count;
};
SDL_AudioDeviceID sdlDevice = 0;
std::array<QueuedBlock, sdlRingSize> sdlRing;
std::size_t sdlHead = 0;
std::size_t sdlQueued = 0;
std::size_t sdlOffset = 0;  // bytes of the head block already handed to the device
std::uint8_t sdlSilence = 0;

bool sdlReady() {
  return SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Device 0 is the desktop's default output (as device 0 is the preferred one where the
// program comes from); 1 .. n are SDL's outputs 0 .. n-1. So the usual setting "0" follows the
// user's choice of output instead of whatever SDL happens to list first.
int sdlDeviceCount() {
  if (!sdlReady()) return 0;
  int count = SDL_GetNumAudioDevices(0);
  return count < 0 ? 1 : count + 1;
}

const char* sdlListedName(int device) { return device <= 0 ? nullptr : SDL_GetAudioDeviceName(device - 1, 0); }

std::string sdlDeviceName(int device) {
  // A name of its own, so a stored choice of "the default" stays that whatever it is today.
  if (device == -1 || device == 0) return "Sa\xed" "da padr\xe3o";
  if (!sdlReady()) return {};
  const char* name = sdlListedName(device);
  return name ? Cp1252FromUtf8(name) : std::string();
}

// Runs on SDL's audio thread with the device lock held.
void SDLCALL sdlFeed(void*, Uint8* stream, int length) {
  std::size_t wanted = static_cast<std::size_t>(length);
  while (wanted > 0) {
    if (sdlQueued == 0) {
      std::memset(stream, sdlSilence, wanted);
      return;
    }
    QueuedBlock& head = sdlRing[sdlHead];
    if (sdlOffset == 0) lastBlockStart.store(nowNanos(), std::memory_order_relaxed);
    std::size_t n = std::min(wanted, head.count - sdlOffset);
    std::memcpy(stream, head.bytes + sdlOffset, n);
    stream += n;
    wanted -= n;
    sdlOffset += n;
    if (sdlOffset == head.count) {
      std::intptr_t finished = head.block;
      sdlHead = (sdlHead + 1) % sdlRingSize;
      --sdlQueued;
      sdlOffset = 0;
      note(AudioOutEventKind::Played, finished, 0);
      if (doneRoutine) doneRoutine(finished);
    }
  }
}

// A device period of about 10 ms, so a block written to an idle device starts within one.
Uint16 sdlPeriod(int rate) {
  Uint16 samples = 64;
  while (samples * 2 <= rate / 100) samples = static_cast<Uint16>(samples * 2);
  return samples;
}

int sdlOpen(int device, int rate, int bits, int channels) {
  if (!sdlReady()) return AudioOutErrorGeneral;
  const char* name = nullptr;
  if (device != -1) {
    if (device < 0 || (device > 0 && device >= sdlDeviceCount())) return AudioOutErrorBadDevice;
    name = sdlListedName(device);
  }
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = sdlPeriod(rate);
  wanted.callback = sdlFeed;
  SDL_AudioSpec obtained{};
  // No allowed changes: SDL converts to whatever the card takes.
  sdlDevice = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
  if (sdlDevice == 0) return AudioOutErrorGeneral;
  sdlSilence = obtained.silence;
  sdlHead = sdlQueued = sdlOffset = 0;
  SDL_PauseAudioDevice(sdlDevice, 0);
  return 0;
}

bool sdlWrite(std::intptr_t block, const std::uint8_t* bytes, std::size_t count) {
  SDL_LockAudioDevice(sdlDevice);
  bool room = sdlQueued < sdlRingSize;
  if (room) {
    sdlRing[(sdlHead + sdlQueued) % sdlRingSize] = {block, bytes, count};
    ++sdlQueued;
  }
  SDL_UnlockAudioDevice(sdlDevice);
  return room;
}

void sdlReset() {
  std::array<std::intptr_t, sdlRingSize> dropped;
  std::size_t droppedCount = 0;
  SDL_LockAudioDevice(sdlDevice);
  while (sdlQueued > 0) {
    dropped[droppedCount++] = sdlRing[sdlHead].block;
    sdlHead = (sdlHead + 1) % sdlRingSize;
    --sdlQueued;
  }
  sdlOffset = 0;
  SDL_UnlockAudioDevice(sdlDevice);
  for (std::size_t i = 0; i < droppedCount; ++i) {
    note(AudioOutEventKind::Reset, dropped[i], 0);
    if (doneRoutine) doneRoutine(dropped[i]);
  }
}

void sdlClose() {
  SDL_CloseAudioDevice(sdlDevice);
  sdlDevice = 0;
}

const Driver sdlDriver{sdlDeviceCount, sdlDeviceName, sdlOpen, sdlWrite, sdlReset, sdlClose};

// ---- the instant device: two named devices, every block done at once ----

constexpr int instantDevices = 2;

int instantDeviceCount() { return instantDevices; }

std::string instantDeviceName(int device) {
  if (device == -1) return "Sa\xed" "da de teste padr\xe3o";
  if (device < 0 || device >= instantDevices) return {};
  return "Sa\xed" "da de teste " + std::to_string(device + 1);
}

int instantOpen(int device, int, int, int) {
  if (device != -1 && (device < 0 || device >= instantDevices)) return AudioOutErrorBadDevice;
  return 0;
}

bool instantWrite(std::intptr_t block, const std::uint8_t* bytes, std::size_t count) {
  lastBlockStart.store(nowNanos(), std::memory_order_relaxed);
  if (recording.load()) {
    std::lock_guard lock(recordMutex);
    recordedBlocks.push_back({openRate, openBits, openChannels, {bytes, bytes + count}});
  }
  note(AudioOutEventKind::Played, block, 0);
  if (doneRoutine) doneRoutine(block);
  return true;
}

void instantReset() {}
void instantClose() {}

const Driver instantDriver{instantDeviceCount, instantDeviceName, instantOpen, instantWrite,
                           instantReset, instantClose};

const Driver& driver() {
  if (!instantFromEnvironment) {
    if (AudioInstantRequested()) instantChosen = true;
    instantFromEnvironment = true;
  }
  return instantChosen ? instantDriver : sdlDriver;
}

// The driver a stream was opened on stays in charge of it until it is closed.
const Driver* openDriver = nullptr;

}  // namespace

int AudioOutDeviceCount() { return driver().deviceCount(); }

std::string AudioOutDeviceName(int device) {
  // Device 0, the default output, always exists: naming it needs no count of the devices.
  if (device != -1 && (device < 0 || (device > 0 && device >= AudioOutDeviceCount()))) return {};
  return driver().deviceName(device);
}

int AudioOutOpen(int device, int rate, int bits, int channels, AudioOutDone done) {
  AudioOutClose();
  if (!playableFormat(rate, bits, channels)) return AudioOutErrorBadFormat;
  doneRoutine = done;
  openRate = rate;
  openBits = bits;
  openChannels = channels;
  // The done routine posts window events, which need SDL's event queue even before (or
  // without) the window.
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
    return AudioOutErrorGeneral;
  const Driver& chosen = driver();
  int result = chosen.open(device, rate, bits, channels);
  if (result != 0) return result;
  openDriver = &chosen;
  streamOpen = true;
  note(AudioOutEventKind::Open, rate, 0);
  return 0;
}

bool AudioOutIsOpen() { return streamOpen; }

bool AudioOutWrite(std::intptr_t block, const std::uint8_t* bytes, std::size_t count) {
  if (!streamOpen || count == 0) return false;
  note(AudioOutEventKind::Write, block, count);
  return openDriver->write(block, bytes, count);
}

void AudioOutReset() {
  if (streamOpen) openDriver->reset();
}

void AudioOutClose() {
  if (!streamOpen) return;
  openDriver->reset();
  openDriver->close();
  streamOpen = false;
  openDriver = nullptr;
  note(AudioOutEventKind::Close, 0, 0);
}

void AudioOutUseInstant(bool on) {
  instantFromEnvironment = true;
  instantChosen = on;
}

void AudioOutRecordStart() {
  std::lock_guard lock(recordMutex);
  recordedEvents.clear();
  recordedBlocks.clear();
  recording = true;
}

void AudioOutRecordStop() { recording = false; }

std::vector<AudioOutBlock> AudioOutPlayed() {
  std::lock_guard lock(recordMutex);
  return recordedBlocks;
}

std::vector<AudioOutEvent> AudioOutEvents() {
  std::lock_guard lock(recordMutex);
  return recordedEvents;
}

std::int64_t AudioOutLastBlockStart() { return lastBlockStart.load(); }
