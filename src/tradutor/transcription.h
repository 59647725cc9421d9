#pragma once
// Text to the bracketed phoneme strings of the diphone voice: letter-to-sound rules
// ("regras.rgr") and exceptions ("portug.exc").

#include <string>
#include <string_view>

bool DiphoneRulesLoad(std::string_view path);
void DiphoneRulesDiscard();
bool DiphoneExceptionsLoad(std::string_view path);
std::string DiphoneTranscribe(std::string_view text);
