#include "platform/audio_seam.h"

#include <cstdlib>
#include <string_view>

bool AudioInstantRequested() {
  const char* chosen = std::getenv("TECORA_AUDIO");
  return chosen != nullptr && std::string_view(chosen) == "instant";
}
