#pragma once
// The message catalogue said: a prompt found by its key (message_texts.h), written and made
// heard (a recording named after the key when the sound folder has one).

#include <string_view>

#include "shell/message_texts.h"

// Writes the text and lineEnds line ends (nothing is written when lineEnds < 0), then plays the
// key's recording or speaks the text; returns while the sound plays.
void SayMessage(std::string_view key, int lineEnds);
// Says "FLAPTENT" with lineEnds line ends and waits for Enter.
void WaitForEnter(int lineEnds);
void MenuAddMessage(std::string_view key);  // adds a popup item (the popup being built)
// Clears the screen and shows the program's version and the user name (spoken when speakUser),
// which also titles the window, then drops the keys typed meanwhile.
void ShowHeader(bool speakUser);
void ClearBelowCursor();  // blanks the rows from the cursor's row down; the cursor stays
