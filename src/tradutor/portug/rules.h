#pragma once
// Letter-to-phoneme rules of the Portuguese voice: the ".nrl" rule file, read into
// one list of rules per first letter, and the transcription of one word into phoneme lines.

#include <string>
#include <string_view>
#include <vector>

// Empties the rule table, then reads the rule file; false when it cannot be opened (a file
// without rules is accepted). Malformed lines are skipped or cut as the rule-file format says.
bool RulesLoad(std::string_view path);
// Empties every list of the rule table.
void RulesDiscard();
int RulesCount();

// Appends the phoneme lines of word (upper case, Windows-1252) to phonemes: one line per
// phoneme, ">" in front of the first phoneme of the first rule that starts at or after the
// 1-based letter stress (0: no mark), and an empty line closing the word.
void TranscribeWord(std::string_view word, int stress, std::vector<std::string>& phonemes);
