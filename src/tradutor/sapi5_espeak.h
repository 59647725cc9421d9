#pragma once
// Engine kinds 54 and every kind but 3 and 4: the espeak-ng library, loaded at run time, speaking
// in the program's own process on a thread of its own. Its samples go to a playback stream of
// their own (not the built-in voice's wave output), or into a WAV file when one is named.
//
// Settings: the voice number counts the installed voices from 1, Brazilian Portuguese first (a
// number below 1 or past the last gives voice 1 and the normal rate); the rate is the scale
// -10 .. 10 (0 normal, 10 three times as fast, -10 a third as fast); the pitch is not used.

#include <string>
#include <vector>

// False, with nothing left open, when the library, its data or the voice is missing or the
// stream or file cannot be opened.
bool Sapi5Start(int voice, int rate, int pitch, const std::string& outputFile);
// Queues a text (Windows-1252; an empty one speaks a blank) and returns at once.
void Sapi5Speak(const std::string& text);
// Whether speech is still going on. Waits up to 20 ms for its end first (a window event ends
// the wait sooner; a key already queued skips it) and, when it goes on, posts the wake-up 2980
// to the window so that a caller waiting for window messages asks again.
bool Sapi5Busy();
// Drops the queued text and silences the stream at once; returns when the engine is idle.
void Sapi5Stop();
// Waits until silent (asking every 300 ms), then closes the file or stream. Nothing happens
// when not started.
void Sapi5Finish();

// What a start chose, for tests: the voice's name and the rate in words per minute (empty and
// 0 when not started).
std::string Sapi5VoiceName();
int Sapi5WordsPerMinute();
// The installed voices in voice-number order (after a start; empty otherwise).
std::vector<std::string> Sapi5VoiceNames();
