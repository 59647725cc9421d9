#pragma once
// The test seam shared by the sound devices: each device has an instant test implementation
// beside the real one. The environment variable TECORA_AUDIO=instant chooses the instant ones
// until the program (a test) makes its own choice.

// One device's choice.
struct AudioInstantChoice {
  bool instant = false;
  bool decided = false;  // by the environment or by Set
};

// Whether the device's instant implementation is chosen; reads the environment the first time.
bool AudioInstantChosen(AudioInstantChoice& choice);
void AudioInstantSet(AudioInstantChoice& choice, bool on);
