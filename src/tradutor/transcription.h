#pragma once
// Text to the bracketed phoneme strings of the diphone voice: letter-to-sound rules
// ("regras.rgr") and exceptions ("portug.exc"; what its loader skips goes to the load trace).

#include <string>
#include <string_view>

bool DiphoneRulesLoad(std::string_view path);
void DiphoneRulesDiscard();
bool DiphoneExceptionsLoad(std::string_view path);
std::string DiphoneTranscribe(std::string_view text);
