#pragma once
// The message catalogue said: a prompt found by its key (message_texts.h), written and made
// heard (a recording named after the key when the sound folder has one).

#include <initializer_list>
#include <string_view>

#include "shell/message_texts.h"

// Writes the text and lineEnds line ends (nothing is written when lineEnds < 0), then plays the
// key's recording or speaks the text; returns while the sound plays.
void SayMessage(std::string_view key, int lineEnds);
// Says "FLAPTENT" with lineEnds line ends and waits for Enter.
void WaitForEnter(int lineEnds);
// A mail server's own words (lines of English and codes), introduced by the catalogue's text of
// key: all spoken at the reading that names every sign; at the other punctuation levels only
// written, for the screen review, so that what is heard stays the program's Portuguese.
void ShowServerText(std::string_view key, std::initializer_list<std::string_view> lines);
void MenuAddMessage(std::string_view key);  // adds a popup item (the popup being built)
// Clears the screen and shows the program's version and the user name (spoken when speakUser),
// which also titles the window, then drops the keys typed meanwhile.
void ShowHeader(bool speakUser);
void ClearBelowCursor();  // blanks the rows from the cursor's row down; the cursor stays
