#pragma once
// The speech front-end: everything the program says goes through here, to a started speech
// engine or to the built-in voice (diphone words, recorded numbers, recorded characters).
// Spoken waits end at a key press, which silences the speech and stays queued.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "speech/reading_level.h"

// Start-up and settings. rate <= 0 takes "VELOCIDADE" of the settings; soundFolder is the
// program's own folder of recordings named after catalogue keys. Until SpeechDone, the end of the
// program (ConsoleClose) stops what still sounds and finishes the engine, without waiting.
void SpeechInit(int rate, std::string_view soundFolder);
// Waits until the speech is over, then stops it and finishes the engine and the diphone voice.
void SpeechDone();
// How much punctuation the built-in voice names: "PONTUACAO" of "TRADUTOR", read at SpeechInit;
// setting it takes effect at once and writes the setting.
PunctuationLevel SpeechPunctuationLevel();
void SpeechSetPunctuationLevel(PunctuationLevel level);

// Speaking and writing.
void SpeakText(std::string_view text);
void SpeakWrite(std::string_view text);    // ConsoleWrite, then SpeakText
void SpeakWriteLn(std::string_view text);  // SpeakWrite, then a line end
void SpeakNumber(long number);
void SpeakChar(std::uint8_t character);
void SpeakSpelled(std::string_view text);
void PlaySoundKey(std::string_view name);  // "_x" from the letters folder, others from the program's
bool SoundKeyExists(std::string_view name);
// PlaySoundKey when the recording exists (false, with nothing played, when it does not): one
// look for the file instead of asking first and playing after.
bool PlaySoundKeyIfPresent(std::string_view name);
void SpeakPunctuation(std::string_view text);
void SpeakBattery();
void PlayDtmf(std::string_view text);
void OpenLink(std::string_view word);

// Sounds.
void SpeechBeep();  // the prompt beep; discards keys typed ahead
// Prompt beeps one after another, each followed by a pause, so that they are heard one by one.
void SpeechBeeps(int count);
void SpeechClick();
// Plays a WAV image of size bytes after pending engine speech; returns when it has ended or a
// key was pressed.
void PlayWavImage(const std::uint8_t* image, std::size_t size);

// Waiting and stopping.
bool SpeechBusy();  // a waiting key stops the speech and answers false
void SpeechWaitDone();
void SpeechStop();
void SpeechStopTwice();

// Keys. ReadKeySpoken gives the character and the extended code (32 unless character is 0); the
// screen review key runs the review where it is pressed, and the next key is read.
void ReadKeySpoken(std::uint8_t& character, std::uint8_t& extended);
std::uint8_t ReadKeyEchoed();
void FlushKeys();

// Settings the line editor toggles.
bool SpeechEchoTyped();  // typed characters are spoken
void SpeechSetEchoTyped(bool on);
bool SpeechReplaceOnFirstKey();  // a field's first typed key replaces its text
void SpeechSetReplaceOnFirstKey(bool on);
int SpeechRate();
// The program's sound folder as SpeechInit took it (with its trailing backslash), so that a
// restart at another rate keeps it.
std::string SpeechSoundFolder();
// Whether a speech engine speaks (else the built-in voice does).
bool SpeechEngineStarted();

// What the voice was handed, in order, for tests of the flows that speak (off at start-up;
// starting empties it). Entries:
//   "text <t>"     a text given to SpeakText
//   "word <w>"     a run of letters and blanks given to the diphone voice
//   "sound <key>"  a recording played ("_65" for the letter A, "_zero", "_vinte", a snippet)
//   "pause <ms>"   a punctuation pause
//   "click", "beep"
void SpeechTraceStart();
void SpeechTraceStop();
std::vector<std::string> SpeechTrace();
// Calls watcher with each entry as it is added while tracing is on (so that a renderer can put
// the pauses between the sounds already played); nullptr stops watching.
using SpeechTraceWatcher = void (*)(std::string_view entry);
void SpeechTraceWatch(SpeechTraceWatcher watcher);
// Adds the entry "kind" or "kind detail" while tracing is on; nothing is built otherwise.
void SpeechTraceNote(std::string_view kind);
void SpeechTraceNote(std::string_view kind, std::string_view detail);

// Text functions (Windows-1252).
std::string UpperText(std::string_view text);
std::string UpperPlain(std::string_view text);
