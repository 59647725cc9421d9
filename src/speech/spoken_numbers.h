#pragma once
// Numbers, time and date spoken by the recorded voice: the number words' recordings joined
// into one sound, and the recorded words for hours, minutes, weekdays and months.

#include <string_view>

// Plays the blank-separated number words; feminine turns a last "um"/"dois" into "uma"/"duas".
void SpeakNumberWords(std::string_view words, bool feminine);
void SpeakTime(int hours, int minutes);        // "vinte e duas horas trinta minutos"
void SpeakDate(int day, int month, int year);  // weekday, day, "de", month, "de", year
void SpeakDayMonthYear(int day, int month, int year);  // SpeakDate without the weekday
// A time as people read it from a clock: "dez e trinta e dois"; a whole hour "dez horas".
void SpeakClockTime(int hours, int minutes);
void SayTimeNow();
void SayDateNow();
