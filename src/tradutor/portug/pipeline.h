#pragma once
// The text stages of the Portuguese voice chained (stages 1-5), and the loading of
// its four text data files, for the engine driver, the word tool, the tests and the benchmark.

#include <string>
#include <string_view>
#include <vector>

// Loads folder + base + ".nrl", ".exc", ".abr" and ".pro" in the order of TtsOpen (rules and
// exceptions, abbreviations, prosody). folder is in program notation ("\kalimu\doraltts\") or
// a plain path; a missing trailing separator is added. Answers "" or the engine's last-error text
// ("Erro na base de dados de português", "Erro no arquivo de abreviaturas", "Erro no
// arquivo de prosódia"), Windows-1252.
std::string PortugLoad(std::string_view folder, std::string_view base = "portug");
// The data folder of the voice in program notation: the "DORALTTS" default.
std::string_view PortugDefaultFolder();
// Releases everything the loads hold (rules, exceptions, abbreviations, prosody, diphones).
void PortugDiscard();

// Stages 1-4: text (Windows-1252) to the phoneme list (format 4).
std::vector<std::string> PortugPhonemes(std::string_view text);
// Stages 1-5: text to the phonetic score (format 5).
std::vector<std::string> PortugScore(std::string_view text, double durationFactor = 1.0,
                                     double pitchFactor = 1.0);
// One word's phonemes for reading by people and tools: names separated by blanks, "'" in
// front of the stressed one, pauses left out ("k 'a z @").
std::string PortugWordPhonemes(std::string_view word);
