#pragma once
// The espeak phoneme codes of a diphone unit: "$KACIRC" → "[[k'&]]".

#include <string>

// name: an upper-case unit name ("$" + phoneme letters, then "CIRC" or "TIL"). Empty when the
// name holds nothing to say.
std::string UnitPhonemes(const std::string& name);
