#pragma once
// The message catalogue: every prompt of the program's own flows, found by its key, written
// and made heard (a recording named after the key when the sound folder has one).

#include <string>
#include <string_view>

std::string MessageText(std::string_view key);
// Writes the text and lineEnds line ends (nothing is written when lineEnds < 0), then plays the
// key's recording or speaks the text; returns while the sound plays.
void SayMessage(std::string_view key, int lineEnds);
void MenuAddMessage(std::string_view key);  // adds a popup item (the popup being built)
void ShowHeader(bool speakUser);
void ClearBelowCursor();
