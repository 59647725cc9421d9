#pragma once
// The order in which the voice number of the settings counts an engine's voices: the Brazilian
// Portuguese voices first, then all the others, each group in the engine's own order. So voice
// 1 speaks the user's language whatever the engine lists first.

#include <string>
#include <string_view>
#include <vector>

struct EngineVoice {
  std::string name;      // what the engine selects the voice by
  std::string language;  // the engine's language tag ("pt-br", "pt-BR", "pt_BR", "en")
};

bool IsBrazilianPortuguese(std::string_view language);
std::vector<EngineVoice> PortugueseFirst(std::vector<EngineVoice> voices);
