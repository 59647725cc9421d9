#pragma once
// The built-in diphone voice started from the settings: its folders are "DIRLETRAS" and
// "DIRDIFONES" of section "TRADUTOR" (at most 80 characters each, the defaults when empty).

#include <string>

// DiphoneOpen with the folders of the settings; its result.
int DiphoneInit();
// The recorded-letters folder the voice uses, ending in "\": the open voice's, else the
// setting's.
std::string DiphoneLettersFolder();
