#pragma once
// The binding of the diphone synthesizer library ("mbrola.so", our own, built from
// src/mbrola/), loaded at run time. MbrolaLoad looks for it next to the program first, then as
// "c:\kalimu\mbrola.so" and "c:\kalimu\doraltts\mbrola.so", and succeeds only when every one
// of the library's 23 entry points is exported. The seven the voice calls are wrapped below;
// each answers failure (or does nothing) while the library is not loaded.

#include <string>
#include <string_view>
#include <vector>

bool MbrolaLoad();    // true when already loaded
void MbrolaUnload();  // frees the library if it is loaded
bool MbrolaLoaded();
// The library files MbrolaLoad tries, in order (native paths).
std::vector<std::string> MbrolaCandidates();
// Tests point the search at other files (an empty list restores the standard places).
void MbrolaSetCandidates(const std::vector<std::string>& files);

int MbrolaInit(const std::string& databasePath);  // negative: the database cannot be opened
int MbrolaWrite(const std::string& lines);        // negative: error
void MbrolaFlush();
// Samples delivered (0 when nothing is ready); an exception thrown inside counts as 0.
int MbrolaRead(short* samples, int count);
void MbrolaReset();
void MbrolaSetNoError(int value);
void MbrolaClose();
