#pragma once
// How much punctuation the built-in voice names ("PONTUACAO" of "TRADUTOR": the four levels of
// screen readers), and the dates and times it reads as one when it does not read every sign.
// "TODA", and a settings file without the key, read every sign as the voice always did.

#include <cstddef>
#include <string_view>

enum class PunctuationLevel { None, Some, Most, All };

// "NENHUMA", "ALGUMA", "MAIORIA" or "TODA" by the first letter, either case; anything else All.
PunctuationLevel PunctuationLevelOf(std::string_view setting);
std::string_view PunctuationLevelSetting(PunctuationLevel level);  // the word written for it

// Whether the punctuation mark at the front of rest, after the text before, is named at the
// level (else it is only a pause). Every level names what a person needs to hear: a "." "," or
// ":" between letters or digits (addresses, host names, file names, numbers, versions). "Most"
// also names ; : ? ! ( ) and a dash in running text; "Some" and "None" name none of them there.
bool PunctuationNamed(PunctuationLevel level, std::string_view before, std::string_view rest);

// A date at the front of the text: day and month of one or two digits and a year of four, with
// the same separator "-", "/" or "." twice, a real day of that month, no digit right after.
struct WrittenDate {
  int day = 0, month = 0, year = 0;
};
std::size_t WrittenDateLength(std::string_view text, WrittenDate& date);  // 0: none

// A time of day at the front of the text: "h:mm" or "hh:mm", or "hh.mm" (two digits each side,
// so "1.25" stays a number), hours below 24, minutes below 60, no digit or separator and digit
// right after (so "10.32.5" and "1:30:00" are not read as times).
struct WrittenTime {
  int hours = 0, minutes = 0;
};
std::size_t WrittenTimeLength(std::string_view text, WrittenTime& time);  // 0: none
