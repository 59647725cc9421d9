#pragma once
// The message catalogue: every prompt of the program's own flows, found by its key, written
// and made heard (a recording named after the key when the sound folder has one).

#include <string>
#include <string_view>
#include <vector>

// The program's version, as the header and the start-up show it.
constexpr std::string_view ProgramVersion = "1.1";

// The key's text, or "--> Mensagem inválida: " followed by the key when there is no such key
// (keys are compared exactly, case included).
std::string MessageText(std::string_view key);
std::vector<std::string_view> MessageKeys();  // every key of the catalogue, in table order
// Writes the text and lineEnds line ends (nothing is written when lineEnds < 0), then plays the
// key's recording or speaks the text; returns while the sound plays.
void SayMessage(std::string_view key, int lineEnds);
void MenuAddMessage(std::string_view key);  // adds a popup item (the popup being built)
// Clears the screen and shows the program's version and the user name (spoken when speakUser),
// then drops the keys typed meanwhile.
void ShowHeader(bool speakUser);
void ClearBelowCursor();  // blanks the rows from the cursor's row down; the cursor stays
