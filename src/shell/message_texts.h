#pragma once
// The catalogue's texts: every prompt of the program's own flows, found by its key. Checked at
// build time (each text Latin-1 and short enough for a line); the voice pack reads them too.

#include <string>
#include <string_view>
#include <vector>

// The program's version, as the header and the start-up show it.
constexpr std::string_view ProgramVersion = "1.1";

// The key's text, or "--> Mensagem inválida: " followed by the key when there is no such key
// (keys are compared exactly, case included).
std::string MessageText(std::string_view key);
std::vector<std::string_view> MessageKeys();  // every key of the catalogue, in table order
