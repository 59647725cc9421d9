#pragma once
// The speech front-end: everything the program says goes through here, to a started speech
// engine or to the built-in voice (diphone words, recorded numbers, recorded characters).
// Spoken waits end at a key press, which silences the speech and stays queued.

#include <cstdint>
#include <string>
#include <string_view>

// Start-up and settings. rate <= 0 takes "VELOCIDADE" of the settings; soundFolder is the
// program's own folder of recordings named after catalogue keys.
void SpeechInit(int rate, std::string_view soundFolder);
void SpeechDone();

// Speaking and writing.
void SpeakText(std::string_view text);
void SpeakWrite(std::string_view text);    // ConsoleWrite, then SpeakText
void SpeakWriteLn(std::string_view text);  // SpeakWrite, then a line end
void SpeakNumber(long number);
void SpeakChar(std::uint8_t character);
void SpeakSpelled(std::string_view text);
void PlaySoundKey(std::string_view name);  // "_x" from the letters folder, others from the program's
bool SoundKeyExists(std::string_view name);
void SpeakPunctuation(std::string_view text);
void SpeakBattery();
void PlayDtmf(std::string_view text);
void OpenLink(std::string_view word);

// Sounds.
void SpeechBeep();  // the prompt beep; discards keys typed ahead
void SpeechClick();
void MakeWavHeader(std::uint8_t header[44], std::uint32_t dataSize, std::uint32_t sampleRate,
                   std::uint16_t channels, std::uint16_t bitsPerSample);
void PlayWavImage(const std::uint8_t* image, std::size_t size);

// Waiting and stopping.
bool SpeechBusy();  // a waiting key stops the speech and answers false
void SpeechWaitDone();
void SpeechStop();
void SpeechStopTwice();

// Keys. ReadKeySpoken gives the character and the extended code (32 unless character is 0).
void ReadKeySpoken(std::uint8_t& character, std::uint8_t& extended);
std::uint8_t ReadKeyEchoed();
void FlushKeys();

// Settings the line editor toggles.
bool& SpeechEchoTyped();
bool& SpeechReplaceOnFirstKey();
int SpeechRate();

// Text functions (Windows-1252).
std::string UpperText(std::string_view text);
std::string UpperPlain(std::string_view text);
