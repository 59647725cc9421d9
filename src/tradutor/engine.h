#pragma once
// The speech engine dispatch: the front-end speaks through one engine, chosen once at start-up
// by its kind ("TIPOSAPI" of "SERVFALA"), and this layer routes the five engine operations to it:
//   3            the suite's own Portuguese voice
//   4            the desktop's speech service (speech-dispatcher)
//   54, others   espeak-ng in the program's own process (the second and the first binding)
// A quiet null engine can stand in for every kind (EngineUseNull), for tests of the callers.

#include <string>
#include <vector>

// Kind 5 until the first EngineStart, then the kind given to the last one.
int EngineKind();

// Makes kind the active kind and starts its engine with the raw settings (voice number, rate,
// pitch; what they mean is the engine's business). outputFile: a WAV file to speak into instead
// of the sound card, or empty. False at once when the engine cannot speak (it has released
// what it made); true only after the engine reports that it is silent.
bool EngineStart(int voice, int rate, int pitch, int kind, const std::string& outputFile);
// Hands a text (Windows-1252) to the engine; the engines return at once and speak behind.
void EngineSpeak(const std::string& text);
// Pumps the window's messages, then answers whether the engine still speaks. queuedOnly: only
// text still waiting in the engine counts, not sound being played (the speech service only).
bool EngineBusy(bool queuedOnly);
// Silences the engine at once and drops what it still holds.
void EngineStop();
// Shuts the engine down (after a successful start only); espeak-ng and the own voice wait
// until they are silent first.
void EngineFinish();

// Name of the engine that a kind selects: "espeak-ng" (first binding), "espeak-ng 54" (second
// binding), "speech-dispatcher", "portug".
std::string EngineName(int kind);

// Tests: every kind goes to the null engine (true) or to its own (false).
void EngineUseNull(bool on);
// What the null engine was handed since EngineUseNull(true), in order: "start <voice> <rate>
// <pitch> <file>", "speak <text>", "stop", "finish".
std::vector<std::string> EngineNullCalls();
// The null engine answers busy to the next polls many busy questions (speech in progress),
// and fails its starts while failStarts is set.
void EngineNullScript(int polls, bool failStarts);
