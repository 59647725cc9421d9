#pragma once
// The recorded voice's numbers, time and date: Portuguese number words, played by joining the
// word recordings ("_" + word, at most 8 characters, 11025 Hz 8-bit mono) of the recorded-letters
// folder into one sound, so a number plays without gaps. Missing recordings are skipped.

#include <cstdint>
#include <string>
#include <string_view>

// Words for 0 .. 999 999 999 999 999 ("vinte e um", "mil e quinhentos", "mil " for 1000: a text
// ending in a group name keeps that name's blank). Larger numbers give an empty text.
std::string NumberToWords(std::uint64_t number);
// Plays the blank-separated words; feminine turns a last "um"/"dois" into "uma"/"duas".
void SpeakNumberWords(std::string_view words, bool feminine);
// The recording key of one word: accents of "ã"/"õ" dropped, "dezessete" as "dezeset", cut to 8.
std::string NumberWordKey(std::string_view word);
void SpeakTime(int hours, int minutes);  // "vinte e duas horas trinta minutos"
void SpeakDate(int day, int month, int year);  // weekday, day, "de", month, "de", year
void SayTimeNow();
void SayDateNow();
