#pragma once
// The wave-input device: the default microphone opened with a PCM format, filling buffers that
// the caller queues and keeps owning. The device fills the queued buffers strictly in the order
// they were queued; a finished buffer gets its recorded byte count and then its done flag, so a
// caller may poll the flags. When opened with notify, the device also posts the wake-up message
// AudioInWakeMessage to the window's event stream per finished buffer, so a caller waiting for
// window messages wakes up. Sound that arrives while no buffer is queued is lost.
//
// Two implementations: the microphone through SDL (any SDL audio driver; the disk driver reads
// a raw file as the microphone, which the tests use), and an "instant" device for tests that
// fills every buffer the moment it is queued while capture runs, from a signal the test gives
// (silence after it). The instant one is chosen with AudioInUseInstant or the environment
// variable TECORA_AUDIO=instant, as for the output side.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Device error numbers, as the wave service numbers them (the same numbers as the output side).
constexpr int AudioInErrorGeneral = 1;    // the device could not be opened
constexpr int AudioInErrorBadFormat = 32; // the format cannot be recorded

// Posted once per finished buffer by a device opened with notify.
constexpr int AudioInWakeMessage = 0x3C0;

// One capture buffer, owned by the caller. Queue it only when it is not queued; read recorded
// only after done is seen set.
struct AudioInBuffer {
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::atomic<std::size_t> recorded{0};
  std::atomic<bool> done{false};
};

// Opens the default input device with the format (8- or 16-bit PCM, 1 or 2 channels); capture
// does not run until AudioInStart. 0 or a device error number. A device that is still open is
// closed first.
int AudioInOpen(int rate, int bits, int channels, bool notify);
bool AudioInIsOpen();
// Queues the buffer behind the others: clears its count and done flag. False (not queued) when
// the device is closed or already holds 32 buffers.
bool AudioInAddBuffer(AudioInBuffer& buffer);
void AudioInStart();
// Stops capture; a partly filled buffer is handed back done with the bytes it holds, the empty
// ones stay queued.
void AudioInStop();
// Stops capture and hands every queued buffer back done (a partly filled one with its bytes,
// the others with none).
void AudioInReset();
// Reset, then closes the device. Nothing happens when it is closed.
void AudioInClose();

// Switches every later open to the instant device (true) or the microphone (false).
void AudioInUseInstant(bool on);
// The instant device's microphone: these bytes, in order, then silence (128 for 8-bit sound,
// 0 for 16-bit). Starts again from the first byte.
void AudioInInstantSignal(std::vector<std::uint8_t> bytes);
