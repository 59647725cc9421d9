#pragma once
// Wave playback: WAV files and in-memory WAV images played through a queue of 16 blocks of
// 8192 bytes, so sound runs in the background while the program goes on. Finished blocks come
// back through the console's message pump (the wave-done slot), so every wait here pumps.
// Whether the sound is to be cut short is asked of the layer above through the stop slot
// (the speech front-end answers "a key is waiting"; the key stays queued), while WaveKeyStops
// is on. The module starts itself on first use (blocks allocated, "SAIDADEAUDIO" read).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t WaveBlockSize = 8192;
constexpr int WaveBlockCount = 16;

// Switches other modules set (initially on, off, off, off); ScopedSwitch sets one for a scope.
bool WaveKeyStops();  // the stop slot is asked while sound plays
void WaveSetKeyStops(bool on);
bool WaveNoWait();    // WavePlayFile returns once the sound is queued
void WaveSetNoWait(bool on);
bool WaveRaiseRate(); // play at 1.5 times the sample rate
void WaveSetRaiseRate(bool on);
bool WaveFastMode();  // prefer "rapido\" files; shorten mono sound (WaveFastCompress)
void WaveSetFastMode(bool on);

// The stop slot: answers true when playing sound is to be cut short. Without one, sound plays
// to its end.
using WaveStopQuery = bool (*)();
void WaveSetStopQuery(WaveStopQuery query);

// Plays a WAV file (a program path, "c:\..." or Linux). 0 when played, cut short by the stop
// slot or skipped because it already asked to stop; -1 when the file is missing, is not a WAV file or a read
// fails; otherwise the device's open error. Waits for the end unless WaveNoWait.
int WavePlayFile(std::string_view name);
// Plays the data chunk of a WAV image of size bytes; returns when all is queued. An image that
// is not "RIFF" with "fmt " at offset 12, or has no data chunk inside size, plays nothing.
void WavePlayBuffer(const std::uint8_t* image, std::size_t size);
// Queues PCM data in blocks (raised rate and fast mode applied); 0 or the device's open error.
int WavePlayPcm(const std::uint8_t* data, std::size_t count, int rate, int bits, int channels);
// Queues one block of at most 8192 bytes; false when no block came free within 2 s.
bool WaveQueueBlock(const std::uint8_t* data, std::size_t count);
// Pumps messages; stops when the stop slot says so (WaveKeyStops); true while blocks are pending.
bool WaveBusy();
// Hands every pending block back at once, then pumps.
void WaveStop();
// Makes the device format current: waits for pending sound and reopens on a change. 0 when the
// device was already open, else the open result.
int WaveSetFormat(int rate, int bits, int channels);
// Releases one finished block (1 .. 16); the console pump calls it through the wave-done slot.
void WaveBlockDone(std::intptr_t block);
// Drops about every other pitch period of mono sound in place (16-bit becomes 8-bit first);
// returns the new byte count. Blocks under 1000 samples are only converted.
std::size_t WaveFastCompress(std::uint8_t* block, std::size_t count, int bits, int rate);

// Devices: -1 is the default device.
std::string WaveDeviceName(int number);  // empty when the number names no device
std::vector<std::string> WaveDeviceList();  // names of devices 0 .. n-1, trimmed
bool WaveDeviceFind(std::string_view name, int& number);  // trimmed, case-insensitive
// Chooses the device for the next open and stores its name as "SAIDADEAUDIO"; false for a
// number that names no device.
bool WaveSelectDevice(int number);
int WaveDeviceId();

// Closes the device and returns the module to its state before first use.
void WaveFinish();
