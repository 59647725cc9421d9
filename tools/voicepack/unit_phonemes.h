#pragma once
// The espeak phoneme codes of a diphone unit ("$KACIRC" -> "k'&"), with the shape the unit
// cutter needs: what the unit begins and ends with.

#include <string>

enum class UnitEdge { Vowel, Glide, Consonant };

struct UnitPhones {
  std::string codes;  // espeak codes without [[ ]], the stress mark before the first vowel
  UnitEdge first = UnitEdge::Consonant;
  UnitEdge last = UnitEdge::Consonant;
  bool vowelThenGlide = false;  // a vowel and the semivowel after it: "$AW", "$EYCIRC", "$AWTIL"
  bool noisyStart = false;      // begins with a stop, fricative or affricate (not a nasal, liquid or tap)
};

// name: an upper-case unit name ("$" + phoneme letters, then "CIRC" or "TIL"). Empty codes when
// the name holds nothing to say.
UnitPhones UnitPhonemes(const std::string& name);
