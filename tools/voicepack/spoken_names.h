#pragma once
// What each recording of the letters folder says (UTF-8 Portuguese text for the synthesizer).

#include <string>
#include <utility>
#include <vector>

// Characters 32-255 of Windows-1252 by their Portuguese names, as (code, name); codes that the
// code page leaves undefined are missing (they play "_unknown").
std::vector<std::pair<int, std::string>> CharacterNames();
// Named snippets, as (file name without ".wav", text): number, time and date words, the phonetic
// alphabet "_FON" + code, the line editor's and the front-end's prompts, "_unknown".
std::vector<std::pair<std::string, std::string>> SnippetTexts();
