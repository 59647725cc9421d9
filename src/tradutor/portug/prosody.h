#pragma once
// Prosody of the Portuguese voice: the ".pro" configuration (durations, keyword
// classes, intonation patterns, base frequency and pitch table), the ".dfn" diphone list, and
// three stages of the pipeline: tokenising (2), intonation (3), timing and pitch (5).

#include <string>
#include <string_view>
#include <vector>

// Where the load's error messages go: the program shows them as its error boxes (written and
// spoken on the console, then a wait for Enter). Without a box the messages are only kept
// (ProsodyMessages). A null box removes it.
using ProsodyMessageBox = void (*)(std::string_view message);
void ProsodySetMessageBox(ProsodyMessageBox box);
// The messages of the last ProsodyLoad, in order (Windows-1252).
const std::vector<std::string>& ProsodyMessages();

// Empties the tables, sets the base frequency to 230 and the pitch table to zeros, then reads
// the three sections. True only when all three were read without error; on failure the tables
// are left empty (nothing half-loaded) and the reason was shown. An unreadable "HERTZ=" or a
// "TABHERTZ=" without ten numbers fails the load too.
bool ProsodyLoad(std::string_view path);
void ProsodyDiscard();
// The diphone list (lines "a b" stored as "a-b", compared without regard to case).
bool DiphoneListLoad(std::string_view path);
void DiphoneListDiscard();
// Fills the diphone list with the given pairs ("a-b"), as if loaded (tests, tools).
void DiphoneListSet(const std::vector<std::string>& pairs);
bool DiphoneListHas(std::string_view pair);
int DiphoneListCount();

// Stage 2: pre-processed text in, token list (format 2) out.
std::vector<std::string> TokeniseText(std::string_view text);
// Stage 3: token list in, intonation list (format 3) out; without patterns every token is 555.
std::vector<std::string> AssignIntonation(const std::vector<std::string>& tokens, bool usePatterns);
// Stage 5: phoneme list (format 4) in, phonetic score (format 5) out.
std::vector<std::string> TimeAndPitch(const std::vector<std::string>& phonemes,
                                      double durationFactor, double pitchFactor);

// The class of a keyword ("" when none) and the duration of a phoneme (100 when none).
std::string KeywordClass(std::string_view word);
int PhoneDuration(std::string_view name);
int ProsodyBaseFrequency();
