#pragma once
// A playback stream of its own for a speech engine's samples (16-bit signed, mono), beside the
// wave output and the sound player: the engine's thread appends samples as it makes them, the
// device plays them in order, and a purge silences the stream at once. One stream per process.
//
// Two implementations, as for the wave output: the sound card through SDL, and an "instant"
// stream for tests that plays every sample the moment it is written. The instant one is chosen
// with SampleStreamUseInstant or the environment variable TECORA_AUDIO=instant.

#include <cstddef>
#include <cstdint>

// Called from the device's thread each time the last queued sample has been played.
using SampleStreamDrained = void (*)();

// Opens the stream at the sample rate (closing one that is open); false when no device could
// be opened. drained may be nullptr.
bool SampleStreamOpen(int rate, SampleStreamDrained drained);
bool SampleStreamIsOpen();
// Appends samples; safe from any thread. While about half a second is already queued it waits
// for room. False when a purge or a close came first (the rest is dropped) or the stream is
// closed.
bool SampleStreamWrite(const std::int16_t* samples, std::size_t count);
// Drops every queued sample at once and makes waiting writers return false. The device's
// current period, already handed over, still plays, but the stream counts as silent.
void SampleStreamPurge();
// Whether samples are queued or the device is still playing the last of them.
bool SampleStreamPlaying();
// Purges, then closes the device. Nothing happens when it is closed.
void SampleStreamClose();
// Samples the device takes per period (the granularity of a purge); 0 when closed.
int SampleStreamPeriod();

// Switches every later open to the instant stream (true) or the sound card (false).
void SampleStreamUseInstant(bool on);

// What left the stream, for tests and measurements (off at start-up; starting empties it).
void SampleStreamRecordStart();
void SampleStreamRecordStop();
std::size_t SampleStreamPlayedCount();  // samples handed to the device since the start
// Steady-clock nanoseconds (0 before any): when the first sample after an idle moment left
// for the device, and when the device was first given silence after a purge.
std::int64_t SampleStreamFirstSampleAt();
std::int64_t SampleStreamSilentAfterPurgeAt();
