#pragma once
// The wave-output device: one playback stream opened with a PCM format, fed with queued blocks
// that stay owned by the caller until the device reports them done. The done routine is called
// once per block, from the device's own thread (after the block's last sample has left) or from
// the caller's thread (reset, close); it must be thread-safe (the wave module posts a window
// message from it).
//
// Two implementations: the sound card through SDL, and an "instant" device for tests that
// finishes every block the moment it is written and keeps a copy of what was played. The
// instant one is chosen with AudioOutUseInstant or the environment variable
// TECORA_AUDIO=instant.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using AudioOutDone = void (*)(std::intptr_t block);

// Device error numbers, as the wave service numbers them.
constexpr int AudioOutErrorGeneral = 1;    // the device could not be opened
constexpr int AudioOutErrorBadDevice = 2;  // no such device number
constexpr int AudioOutErrorBadFormat = 32; // the format cannot be played

int AudioOutDeviceCount();
// Name of device 0 .. count-1, or of the default device for -1; empty for any other number.
std::string AudioOutDeviceName(int device);

// Opens device (-1: the default) with the format; 0 or a device error number. Closes a stream
// that is still open first.
int AudioOutOpen(int device, int rate, int bits, int channels, AudioOutDone done);
bool AudioOutIsOpen();
// Queues a block behind the others; the bytes must stay valid until done is called for it.
// False (nothing queued) when the device is closed.
bool AudioOutWrite(std::intptr_t block, const std::uint8_t* bytes, std::size_t count);
// Drops every queued block, calling done for each.
void AudioOutReset();
// Reset, then closes the stream. Nothing happens when it is closed.
void AudioOutClose();

// Switches every later open to the instant device (true) or the sound card (false).
void AudioOutUseInstant(bool on);

// What left the device, for tests and measurements.
struct AudioOutBlock {
  int rate = 0;
  int bits = 0;
  int channels = 0;
  std::vector<std::uint8_t> bytes;
};
enum class AudioOutEventKind { Open, Write, Played, Reset, Close };
struct AudioOutEvent {
  AudioOutEventKind kind;
  std::intptr_t block;  // Write, Played: the block; Open: the rate
  std::size_t count;    // Write: bytes queued
};
// Starts (and empties) the record of played blocks and device events; off at start-up.
void AudioOutRecordStart();
void AudioOutRecordStop();
std::vector<AudioOutBlock> AudioOutPlayed();  // instant device: the blocks, in order
std::vector<AudioOutEvent> AudioOutEvents();
// Steady-clock nanoseconds at which the first sample of the most recently started block left
// the device (0 before any); set by both devices whether or not recording is on.
std::int64_t AudioOutLastBlockStart();
