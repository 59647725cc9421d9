// Wave playback through the 16-block output queue.

#include "audio/wave.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "platform/audio_out.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/wav.h"

namespace {

struct Format {
  int rate = 0;
  int bits = 0;
  int channels = 0;
  bool operator==(const Format&) const = default;
};

bool keyStops = true;
bool noWait = false;
bool raiseRate = false;
bool fastMode = false;
WaveStopQuery stopQuery = nullptr;

bool started = false;
int deviceId = -1;
// Format of the latest WaveSetFormat call; WaveQueueBlock takes its silence value and frame size
// from it.
Format kept;
int ringIndex = 0;  // last block used, 1 .. 16; 0 before the first
// Number of true entries in `queued`. It goes down when WaveBlockDone handles a block, so waiting
// for it to fall depends on messages being pumped.
int pending = 0;
std::array<bool, WaveBlockCount> queued{};
// Block n of the device lives at index n - 1. Callers' bytes are copied in, so they may reuse
// their buffer as soon as WaveQueueBlock returns.
std::array<std::array<std::uint8_t, WaveBlockSize>, WaveBlockCount> blocks;
std::array<std::uint8_t, WaveBlockSize> readBuffer;
std::array<std::uint8_t, WaveBlockSize> compressBuffer;  // fast mode works on a copy

constexpr std::size_t minimumBlock = 256;
constexpr int queueWaitTries = 40;
constexpr unsigned queueWaitStep = 50;
constexpr std::size_t deviceSettingLimit = 80;
// An open device plays silence on a thread of its own, waking many times a second: once the
// sound has been over this long the device is closed, so that the program sleeps while it
// waits for the user. The next sound opens it again with the same format.
constexpr auto idleClose = std::chrono::seconds(2);

void closeIdleDevice() {
  if (pending == 0) AudioOutClose();
}

// Runs once until WaveFinish, from whichever public call comes first. A saved device name that is
// empty or no longer found leaves deviceId at -1.
void start() {
  if (started) return;
  started = true;
  std::string wanted = SuiteIniRead("TRADUTOR", "SAIDADEAUDIO").substr(0, deviceSettingLimit);
  int number = -1;
  if (!wanted.empty() && WaveDeviceFind(wanted, number)) deviceId = number;
}

bool keyCutsSound() { return keyStops && stopQuery != nullptr && stopQuery(); }

// 1.5 times the rate, to the nearest integer with halves to even.
int raisedRate(int rate) {
  // For 11025 the triple is 33075 and the half 16537.5; 16537 is odd, so it goes up to 16538. A
  // rate of 22050 gives exactly 33075.
  long triple = 3L * rate;
  long half = triple / 2;
  if (triple % 2 != 0 && half % 2 != 0) ++half;
  return static_cast<int>(half);
}

// Both ends are included, and the earliest of equal peaks wins.
std::size_t peakIn(const std::uint8_t* samples, std::size_t from, std::size_t to) {
  std::size_t best = from;
  for (std::size_t i = from + 1; i <= to; ++i)
    if (samples[i] > samples[best]) best = i;
  return best;
}

int playOpenFile(std::FILE* file) {
  WavFormat format;
  std::uint32_t remaining = 0;
  if (!WavReadHeader(file, format, remaining)) return -1;
  int result = 0;
  while (remaining > 0) {
    // Assumed until a piece is played, so a file that ends before its header's length answers -1,
    // even after earlier pieces were queued.
    result = -1;
    // Keeps the last piece at 256 bytes or more.
    std::size_t piece = remaining > WaveBlockSize && remaining < WaveBlockSize + minimumBlock
                            ? WaveBlockSize - minimumBlock
                            : std::min<std::size_t>(remaining, WaveBlockSize);
    std::size_t got = std::fread(readBuffer.data(), 1, piece, file);
    if (got == 0) break;
    result = WavePlayPcm(readBuffer.data(), got, format.rate, format.bits, format.channels);
    remaining -= static_cast<std::uint32_t>(got);
    if (result != 0 || keyCutsSound()) break;
  }
  return result;
}

// The same name in the "rapido" folder beside the file.
std::string fastVersion(std::string_view name) {
  // Keeps the separator the name already uses: "c:\a\b.wav" becomes "c:\a\rapido\b.wav", and a
  // bare "b.wav" becomes "rapido\b.wav".
  auto slash = name.find_last_of("\\/");
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  char separator = slash == std::string_view::npos ? '\\' : name[slash];
  return std::string(folder) + "rapido" + separator + std::string(file);
}

}  // namespace

bool WaveKeyStops() { return keyStops; }
void WaveSetKeyStops(bool on) { keyStops = on; }
bool WaveNoWait() { return noWait; }
void WaveSetNoWait(bool on) { noWait = on; }
bool WaveRaiseRate() { return raiseRate; }
void WaveSetRaiseRate(bool on) { raiseRate = on; }
bool WaveFastMode() { return fastMode; }
void WaveSetFastMode(bool on) { fastMode = on; }
void WaveSetStopQuery(WaveStopQuery query) { stopQuery = query; }

int WavePlayFile(std::string_view name) {
  start();
  if (keyCutsSound()) {
    WaveStop();
    return 0;
  }
  // In fast mode a recording of its own in "rapido" plays as it is, without the fast cut.
  std::FILE* file = fastMode ? std::fopen(NativeReadPath(fastVersion(name)).c_str(), "rb") : nullptr;
  const bool fastRecording = file != nullptr;
  if (!fastRecording) file = std::fopen(NativeReadPath(name).c_str(), "rb");
  if (file == nullptr) return -1;
  // Switched off for this file only, and restored after the wait below.
  if (fastRecording) fastMode = false;
  int result = playOpenFile(file);
  std::fclose(file);
  // The last blocks are still sounding when the file has been read. WaveBusy also checks for the
  // stop key, so a key ends this wait early.
  if (!noWait)
    while (WaveBusy()) ConsoleWaitMessage();
  if (fastRecording) fastMode = true;
  return result;
}

void WavePlayBuffer(const std::uint8_t* image, std::size_t size) {
  WavFormat format;
  std::size_t offset = 0, length = 0;
  if (!WavFindImageData(image, size, format, offset, length)) return;
  start();
  WavePlayPcm(image + offset, length, format.rate, format.bits, format.channels);
}

int WavePlayPcm(const std::uint8_t* data, std::size_t count, int rate, int bits, int channels) {
  start();
  if (raiseRate) rate = raisedRate(rate);
  bool shorten = fastMode && channels == 1;
  // Fast mode reduces 16-bit mono to 8 bits, so the device has to be opened for 8-bit samples.
  int result = shorten && bits == 16 ? WaveSetFormat(rate, 8, 1) : WaveSetFormat(rate, bits, channels);
  if (result != 0) return result;
  while (count > 0) {
    // Waits here without a limit, checking for the stop key, so WaveQueueBlock finds room and its
    // own limited wait is not used up. A stop by key counts as success.
    while (pending >= WaveBlockCount) {
      if (keyCutsSound()) {
        WaveStop();
        return 0;
      }
      ConsoleDelay(10);
    }
    if (keyCutsSound()) {
      WaveStop();
      return 0;
    }
    std::size_t n = std::min(count, WaveBlockSize);
    if (shorten) {
      // WaveFastCompress works in place and the caller's data is const, hence the copy.
      std::memcpy(compressBuffer.data(), data, n);
      WaveQueueBlock(compressBuffer.data(), WaveFastCompress(compressBuffer.data(), n, bits, rate));
    } else {
      WaveQueueBlock(data, n);
    }
    data += n;
    count -= n;
  }
  return 0;
}

bool WaveQueueBlock(const std::uint8_t* data, std::size_t count) {
  start();
  for (int tries = 0; pending >= WaveBlockCount && tries < queueWaitTries; ++tries)
    ConsoleDelay(queueWaitStep);
  if (pending >= WaveBlockCount || !AudioOutIsOpen()) return false;
  count = std::min(count, WaveBlockSize);
  ++pending;
  ringIndex = ringIndex % WaveBlockCount + 1;
  std::uint8_t* block = blocks[ringIndex - 1].data();
  bool monoByte = kept.bits == 8 && kept.channels == 1;
  std::size_t length = count;
  if (count < minimumBlock) {
    std::memset(block + count, kept.bits == 8 ? 128 : 0, minimumBlock - count);
    length = minimumBlock;
  }
  std::memcpy(block, data, count);
  if (monoByte && count != WaveBlockSize && count > 0) block[count - 1] = 128;
  // The device takes whole sample frames only.
  std::size_t frame = static_cast<std::size_t>(kept.bits / 8 * kept.channels);
  length -= length % frame;
  queued[ringIndex - 1] = true;
  EventCancelTimer(closeIdleDevice);
  if (!AudioOutWrite(ringIndex, block, length)) {
    queued[ringIndex - 1] = false;
    --pending;
    return false;
  }
  return true;
}

bool WaveBusy() {
  ConsolePumpMessages();
  if (keyCutsSound()) WaveStop();
  return pending > 0;
}

void WaveStop() {
  // The reset ends the queued blocks, and the pump then lets WaveBlockDone count them off.
  if (AudioOutIsOpen() && pending > 0) AudioOutReset();
  ConsolePumpMessages();
}

int WaveSetFormat(int rate, int bits, int channels) {
  start();
  Format wanted{rate, bits, channels};
  // Blocks of the old format play out, or are cut by a key, before the device closes.
  if (!(wanted == kept)) {
    while (WaveBusy()) ConsoleWaitMessage();
    AudioOutClose();
    ConsolePumpMessages();  // lets the blocks a key cut short come back before reopening
  }
  kept = wanted;
  // Checked even for an unchanged format, so a device that failed to open or was closed is tried
  // again.
  if (AudioOutIsOpen()) return 0;
  ConsoleSetWaveDoneHandler(WaveBlockDone);
  return AudioOutOpen(deviceId, rate, bits, channels, ConsolePostWaveDone);
}

void WaveBlockDone(std::intptr_t block) {
  if (block < 1 || block > WaveBlockCount || !queued[block - 1]) return;
  queued[block - 1] = false;
  if (pending > 0) --pending;
  if (pending == 0) EventSetTimer(closeIdleDevice, EventClock::now() + idleClose);
}

// Shortens a block by dropping stretches between wave peaks, so that the joins fall peak to peak.
// Returns the new length in bytes, always of 8-bit samples.
std::size_t WaveFastCompress(std::uint8_t* block, std::size_t count, int bits, int rate) {
  if (bits == 16) {
    count /= 2;
    // Keeps the high byte of each little-endian sample and flips its sign bit, turning signed into
    // unsigned: 0 becomes 128. Reading runs ahead of writing, so this works in place.
    for (std::size_t i = 0; i < count; ++i) block[i] = block[2 * i + 1] ^ 128;
  }
  if (count < 1000) return count;
  const bool lowRate = rate == 11025;
  const std::size_t first = lowRate ? 200 : 800;
  const std::size_t period = lowRate ? 80 : 320;
  const std::size_t spread = lowRate ? 50 : 200;
  std::size_t current = peakIn(block, first, std::min(first + period + spread, count - 1));
  std::size_t output = current;
  bool moved = false;
  // Both searches reach at most current + 2 * (period + spread), which this keeps inside the
  // block.
  while (current + 2 * (period + spread) < count) {
    std::size_t a = peakIn(block, current + period, current + period + spread);
    std::size_t b = peakIn(block, a + period, a + period + spread);
    // Keeps a to b and drops what lies before a. With peaks at 900, 1300 and 1700, the 401 bytes
    // from 1300 move to 900, output becomes 1301 and the search goes on from 1700, so about half
    // the sound remains.
    std::memmove(block + output, block + a, b - a + 1);
    output += b - a + 1;
    current = b;
    moved = true;
  }
  // The tail runs on until the sound comes close to silence, so the block ends quietly.
  for (std::size_t next = moved ? current + 1 : current; next < count; ++next) {
    int distance = block[next] - 128;
    if (distance >= -20 && distance <= 20) break;
    block[output++] = block[next];
  }
  return output;
}

std::string WaveDeviceName(int number) { return AudioOutDeviceName(number); }

std::vector<std::string> WaveDeviceList() {
  std::vector<std::string> names;
  for (int i = 0, count = AudioOutDeviceCount(); i < count; ++i)
    names.emplace_back(TrimBlanks(AudioOutDeviceName(i)));
  return names;
}

// Leaves number untouched when no device matches.
bool WaveDeviceFind(std::string_view name, int& number) {
  // The default output first: naming it needs no count, so the usual choice does not start the
  // sound system.
  if (EqualIgnoringCase(TrimBlanks(AudioOutDeviceName(0)), name)) {
    number = 0;
    return true;
  }
  for (int i = 1, count = AudioOutDeviceCount(); i < count; ++i) {
    if (EqualIgnoringCase(TrimBlanks(AudioOutDeviceName(i)), name)) {
      number = i;
      return true;
    }
  }
  return false;
}

bool WaveSelectDevice(int number) {
  start();
  // The default output always exists: choosing it does not start the sound system, which is
  // then started by the first sound, after the window is up.
  if (number != -1 && (number < 0 || (number > 0 && number >= AudioOutDeviceCount()))) return false;
  deviceId = number;
  SuiteIniWrite("TRADUTOR", "SAIDADEAUDIO", WaveDeviceName(number));
  return true;
}

int WaveDeviceId() {
  start();
  return deviceId;
}

void WaveFinish() {
  EventCancelTimer(closeIdleDevice);  // the device may be taken over by another player
  AudioOutClose();
  ConsoleSetWaveDoneHandler(nullptr);  // the stop slot is wiring and stays set
  started = false;
  deviceId = -1;
  kept = {};
  ringIndex = 0;
  pending = 0;
  queued.fill(false);
  keyStops = true;
  noWait = false;
  raiseRate = false;
  fastMode = false;
}
