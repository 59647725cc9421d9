#pragma once
// Stage 4 of the Portuguese voice: the intonation list becomes the phoneme list.
// Each word goes through the exception dictionary, gets its stressed vowel from the Portuguese
// spelling and is transcribed by the letter-to-phoneme rules; punctuation becomes pauses, and a
// final pass joins a word-final r2 or s2 to a following vowel (r, z).

#include <string>
#include <string_view>
#include <vector>

// Format 3 in, format 4 out. Uses the loaded rules and exceptions.
std::vector<std::string> TranscribeTokens(const std::vector<std::string>& intonation);
// 1-based position of the stressed vowel of word (any case), or 0 when it has no vowel.
int StressPosition(std::string_view word);
// Words said without stress: one or two letters, and POR, DAS, DOS, COM, NÃO, SIM.
bool IsUnstressedWord(std::string_view upperWord);
// The liaison pass alone (TranscribeTokens ends with it).
void JoinWords(std::vector<std::string>& phonemes);
