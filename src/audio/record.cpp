#include "audio/record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/window.h"
#include "platform/audio_in.h"
#include "platform/paths.h"
#include "platform/sound_player.h"
#include "platform/wav.h"

namespace {

// One capture buffer of a recorder's ring, allocated once per recording or opening.
struct Slot {
  std::vector<std::uint8_t> memory;
  std::unique_ptr<AudioInBuffer> buffer;  // nullptr: an empty slot
  bool queued = false;  // left out of the device queue when queueing failed
};

// Allocates the slot and queues it; false when the device would not take it.
bool queueSlot(Slot& slot) {
  slot.queued = AudioInAddBuffer(*slot.buffer);
  return slot.queued;
}

void allocateSlot(Slot& slot, int size) {
  slot.memory.assign(static_cast<std::size_t>(size), 0);
  slot.buffer = std::make_unique<AudioInBuffer>();
  slot.buffer->bytes = slot.memory.data();
  slot.buffer->size = slot.memory.size();
}

void freeSlot(Slot& slot) {
  slot.buffer.reset();
  slot.memory = {};
  slot.queued = false;
}

bool slotDone(const Slot& slot) {
  return slot.buffer && slot.queued && slot.buffer->done.load(std::memory_order_acquire);
}

// ---- the file recorder ----

constexpr int MaxBuffers = 16;

struct FileRecorder {
  std::FILE* file = nullptr;
  std::string path;  // native
  std::array<Slot, MaxBuffers> slots;
  int count = 0;
  int ring = 0;
  std::uint32_t total = 0;  // data bytes written
  bool recording = false;   // capture running and buffers requeued
  bool writeFailed = false; // once a write failed, nothing more is appended
  int rate = 0;
  int bits = 0;
  int channels = 0;
  RecordSink sink = nullptr;
};
FileRecorder recorder;

void reportQueueFailure(int slot) {
  ConsoleWriteLn("\a\a\aFalha na prepara\xE7\xE3o do buffer de grava\xE7\xE3o #" + std::to_string(slot));
}

// Appends a completed buffer; the bytes that did reach the file count, so the header always
// matches the file.
bool appendBuffer(const AudioInBuffer& buffer) {
  std::size_t count = buffer.recorded.load(std::memory_order_relaxed);
  std::size_t written = count == 0 ? 0 : std::fwrite(buffer.bytes, 1, count, recorder.file);
  recorder.total += static_cast<std::uint32_t>(written);
  if (recorder.sink != nullptr && written > 0) recorder.sink(buffer.bytes, written);
  return written == count;
}

// Collects the slot at the ring index, which is done or was left out of the device's queue.
void collectSlot(bool& failed) {
  Slot& slot = recorder.slots[static_cast<std::size_t>(recorder.ring)];
  if (slot.queued && !recorder.writeFailed && !appendBuffer(*slot.buffer)) {
    AudioInReset();
    recorder.recording = false;
    recorder.writeFailed = true;
    failed = true;
  }
  if (recorder.recording) {
    // A slot the device would not take is offered again each round, and reported once.
    const bool wasQueued = slot.queued;
    if (!queueSlot(slot) && wasQueued) reportQueueFailure(recorder.ring);
  } else {
    freeSlot(slot);
  }
  recorder.ring = (recorder.ring + 1) % recorder.count;
}

// Frees the buffers, closes the device and the file; the recorder is idle afterwards.
void releaseRecorder() {
  AudioInClose();
  for (Slot& slot : recorder.slots) freeSlot(slot);
  if (recorder.file != nullptr) std::fclose(recorder.file);
  recorder.file = nullptr;
  recorder.count = 0;
  recorder.recording = false;
  recorder.sink = nullptr;
}

bool writeHeader() {
  std::uint8_t header[WavHeaderSize];
  MakeWavHeader(header, recorder.total, static_cast<std::uint32_t>(recorder.rate),
                static_cast<std::uint16_t>(recorder.channels), static_cast<std::uint16_t>(recorder.bits));
  std::FILE* file = std::fopen(recorder.path.c_str(), "r+b");
  if (file == nullptr) return false;
  bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  return std::fclose(file) == 0 && written;
}

// ---- the block reader ----

constexpr int ReaderBlocks = 8;

struct BlockReader {
  bool open = false;
  std::array<Slot, ReaderBlocks> slots;
  int ring = 0;
};
BlockReader reader;

}  // namespace

int RecordStart(std::string_view fileName, int samplesPerSecond, int bitsPerSample, int channels,
                int bufferCount, int bufferSize) {
  if (RecordOpen()) RecordStop();
  SoundPlayerStop();
  if (bufferCount < 1 || bufferCount > MaxBuffers || bufferSize <= 0) return AudioInErrorGeneral;
  int result = AudioInOpen(samplesPerSecond, bitsPerSample, channels, false);
  if (result != 0) return result;
  recorder.rate = samplesPerSecond;
  recorder.bits = bitsPerSample;
  recorder.channels = channels;
  recorder.path = NativePath(fileName);
  // Unbuffered, so that a full disk is noticed at the buffer that did not fit.
  recorder.file = std::fopen(recorder.path.c_str(), "wb");
  const std::uint8_t placeholder[WavHeaderSize]{};
  if (recorder.file == nullptr || std::setvbuf(recorder.file, nullptr, _IONBF, 0) != 0 ||
      std::fwrite(placeholder, 1, sizeof placeholder, recorder.file) != sizeof placeholder) {
    releaseRecorder();
    return -1;
  }
  recorder.total = 0;
  recorder.writeFailed = false;
  recorder.count = bufferCount;
  recorder.ring = 0;
  for (int i = 0; i < bufferCount; ++i) {
    Slot& slot = recorder.slots[static_cast<std::size_t>(i)];
    allocateSlot(slot, bufferSize);
    if (!queueSlot(slot)) reportQueueFailure(i);
  }
  return 0;
}

void RecordBegin() {
  if (!RecordOpen()) return;
  recorder.ring = 0;
  recorder.recording = true;
  AudioInStart();
}

bool RecordPoll() {
  if (!RecordOpen()) return true;
  bool failed = false;
  // One pass at most: a device faster than the caller cannot keep it here.
  for (int step = 0; step < recorder.count; ++step) {
    const Slot& slot = recorder.slots[static_cast<std::size_t>(recorder.ring)];
    if (!slot.buffer || (slot.queued && !slotDone(slot))) break;
    collectSlot(failed);
  }
  return !failed;
}

bool RecordStop() {
  if (!RecordOpen()) return false;
  bool drained = true;
  for (int i = 0; i < recorder.count; ++i) drained = RecordPoll() && drained;
  // The reset hands every queued buffer back done, the last one with only its recorded bytes.
  AudioInReset();
  recorder.recording = false;
  for (int i = 0; i < recorder.count; ++i) {
    if (recorder.slots[static_cast<std::size_t>(recorder.ring)].buffer) collectSlot(drained);
    else recorder.ring = (recorder.ring + 1) % recorder.count;
  }
  std::FILE* file = recorder.file;
  recorder.file = nullptr;
  bool closed = std::fclose(file) == 0;
  releaseRecorder();
  SoundPlayerStop();
  bool headed = writeHeader();
  // A write that failed in an earlier poll failed the recording too, not only that poll.
  return drained && closed && headed && !recorder.writeFailed;
}

bool RecordOpen() { return recorder.file != nullptr; }

void RecordSetSink(RecordSink sink) { recorder.sink = sink; }

int MicBlockOpen(int samplesPerSecond, int bitsPerSample, int channels, int blockSize) {
  MicBlockClose();
  if (blockSize <= 0) return AudioInErrorGeneral;
  int result = AudioInOpen(samplesPerSecond, bitsPerSample, channels, true);
  if (result != 0) return result;
  for (Slot& slot : reader.slots) {
    allocateSlot(slot, blockSize);
    queueSlot(slot);
  }
  reader.ring = 0;
  reader.open = true;
  AudioInStart();
  return 0;
}

int MicBlockRead(std::uint8_t* destination) {
  if (!reader.open) return 0;
  Slot& slot = reader.slots[static_cast<std::size_t>(reader.ring)];
  // Every block is queued; the device posts a wake-up after setting a done flag, so a message
  // wait cannot miss it.
  while (slot.queued && !slotDone(slot)) {
    ConsoleWaitMessage();
    ConsolePumpMessages();
  }
  const std::size_t count = slot.buffer->recorded.load(std::memory_order_relaxed);
  std::copy_n(slot.memory.data(), count, destination);
  queueSlot(slot);
  reader.ring = (reader.ring + 1) % ReaderBlocks;
  return static_cast<int>(count);
}

void MicBlockClose() {
  if (!reader.open) return;
  AudioInClose();
  for (Slot& slot : reader.slots) freeSlot(slot);
  reader.open = false;
}
