#pragma once
// The simple sound player and the beeper: a playback stream of its own, beside the wave output,
// for a looping sound held in memory and for the short system beep. Nothing here waits.

#include <cstddef>
#include <cstdint>

// Plays the PCM WAV image (44-byte header, 8- or 16-bit mono or stereo) in a loop until
// SoundPlayerStop; replaces a sound that is playing. false when the image or the device is
// unusable.
bool SoundPlayerLoop(const std::uint8_t* image, std::size_t size);
void SoundPlayerStop();
bool SoundPlayerLooping();
void SoundPlayerBeep();  // the system beep: a short tone mixed over whatever plays
// Stops and closes the stream (end of the program or of a test).
void SoundPlayerClose();
