#include "tradutor/voice_order.h"

#include <algorithm>

#include "platform/text.h"

bool IsBrazilianPortuguese(std::string_view language) {
  if (language.size() != 5) return false;
  std::string tag(language);
  if (tag[2] == '_') tag[2] = '-';
  return EqualIgnoringCase(tag, "pt-br");
}

std::vector<EngineVoice> PortugueseFirst(std::vector<EngineVoice> voices) {
  std::stable_partition(voices.begin(), voices.end(),
                        [](const EngineVoice& voice) { return IsBrazilianPortuguese(voice.language); });
  return voices;
}
