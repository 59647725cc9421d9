/*
 * Keeps each device's choice in its own struct, where decided stops later calls from reading the
 * environment again.
 */
#include "platform/audio_seam.h"

#include <cstdlib>
#include <string_view>

bool AudioInstantChosen(AudioInstantChoice& choice) {
  if (!choice.decided) {
    const char* chosen = std::getenv("TECORA_AUDIO");
    const std::string_view value = chosen != nullptr ? chosen : "";
    // An unset variable or any other text selects the real device.
    choice.instant = value == "instant" || (value == "instant-output" && !choice.recording);
    choice.decided = true;
  }
  return choice.instant;
}

void AudioInstantSet(AudioInstantChoice& choice, bool on) {
  choice.instant = on;
  choice.decided = true;
}
