#pragma once
// The test seam shared by the sound devices: each device has an instant test implementation
// beside the real one. The environment variable TECORA_AUDIO chooses the instant ones until the
// program (a test) makes its own choice: "instant" for every device, "instant-output" for the
// output devices only, so that a test can record from a real (or SDL's disk) capture device
// while everything said ends at once.

// One device's choice.
struct AudioInstantChoice {
  bool recording = false;  // a capture device: real under "instant-output"
  bool instant = false;
  bool decided = false;  // by the environment or by Set
};

// Whether the device's instant implementation is chosen; reads the environment the first time.
bool AudioInstantChosen(AudioInstantChoice& choice);
void AudioInstantSet(AudioInstantChoice& choice, bool on);
