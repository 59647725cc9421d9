#pragma once
// The built-in diphone voice: the "DIFONES2" unit database (index + data file), and the
// synthesizer that turns a bracketed phoneme string into sound played through the front-end.

#include <string>
#include <string_view>

// 0 ready; 1 a folder, the index or the data file cannot be used; 2 the rule or exception file
// cannot be loaded.
int DiphoneInit();
// Synthesizes and plays the phoneme string; returns when everything has been played (or a key
// stopped it). keepPunctuation plays punctuation units instead of pauses.
void DiphoneSpeak(std::string_view phonemes, bool keepPunctuation = false);
void DiphoneSetTiming(int cut, int minimumKept, int groupPause);
void DiphoneClose();
std::string DiphoneDatabaseName();  // for the start-up error message
std::string DiphoneLettersFolder(); // the recorded-letters folder the voice uses
