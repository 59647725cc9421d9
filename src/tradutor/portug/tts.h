#pragma once
// The Portuguese voice "Doral" as an engine: text runs through the text stages into the
// phonetic score, the score line by line into the diphone synthesizer library, and the sound
// to the wave playback in pieces of just under 64000 bytes (so speech starts before the whole
// text is made) or into a WAV file. Sound: 16000 Hz, 16-bit, mono.
//
// Configuration, section "DORALTTS" of the suite settings, read once by TtsReadConfiguration
// (TtsStart reads it if nobody did): "MBROLA_DB" the database name ("br4"), "DIR" the folder
// of the voice's files, "BASE" their base name ("portug"), "CAMINHO_DB" the database file (in
// place of the registry entry of the database; default "c:\kalimu\doraltts\br4"; DIR defaults
// to its folder, else "\kalimu\doraltts\").

#include <string>
#include <string_view>
#include <vector>

// The five operations the engine dispatch calls (engine kind 3).
// Opens the engine (voice ignored) speaking to the sound card, or into outputFile when it is
// not empty; sets the factors from rate and pitch whether or not the open worked.
bool TtsStart(int voice, int rate, int pitch, const std::string& outputFile);
// Synthesises the whole text and queues its sound; posts the engine's wake-up message.
void TtsSpeak(const std::string& text);
// Whether sound is still playing (never when writing to a file); a waiting key stops the
// speech and answers false. Posts the wake-up message.
bool TtsBusy();
// Stops the sound output (unless writing to a file); posts the wake-up message.
void TtsStop();
// Waits until silent (500 ms steps), stops and closes.
void TtsFinish();

// The engine's own operations.
void TtsReadConfiguration();
void TtsSetOutputFile(std::string_view name);
void TtsSetFactors(double durationFactor, double pitchFactor);
double TtsDurationFactor();
double TtsPitchFactor();
// Empty file names stand for "portug.nrl" and so on. False on the first failing step; see
// TtsLastError for the steps that leave a text.
bool TtsOpen(std::string_view databaseName, std::string_view rulesFile, std::string_view exceptionsFile,
             std::string_view abbreviationsFile, std::string_view prosodyFile, std::string_view diphoneFile);
// Text to sound. True when every line reached the library and every file write worked; a text
// of blanks and control characters only answers true without calling the library.
bool TtsSynthesize(std::string_view text);
// The sending half of TtsSynthesize: score lines to the library, sound to its destination.
bool TtsSynthesizeScore(const std::vector<std::string>& score);
// Closes the engine; a WAV output file gets its final header.
void TtsClose();
bool TtsIsOpen();
const std::string& TtsLastError();  // Windows-1252; set by the steps of TtsOpen that name one
