#pragma once
// The test seam shared by the sound devices: the environment variable TECORA_AUDIO=instant
// puts every device (output and input) on its instant test implementation.

// Whether the environment asks for the instant devices (read each call; cheap).
bool AudioInstantRequested();
