#include "platform/audio_seam.h"

#include <cstdlib>
#include <string_view>

bool AudioInstantChosen(AudioInstantChoice& choice) {
  if (!choice.decided) {
    const char* chosen = std::getenv("TECORA_AUDIO");
    choice.instant = chosen != nullptr && std::string_view(chosen) == "instant";
    choice.decided = true;
  }
  return choice.instant;
}

void AudioInstantSet(AudioInstantChoice& choice, bool on) {
  choice.instant = on;
  choice.decided = true;
}
