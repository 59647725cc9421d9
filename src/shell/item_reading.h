#pragma once
// How an item of the message list is heard when the punctuation level is "alguma" or "maioria":
// a name of the program's own making as its state, who and when ("não lido, Maria Silva, hoje,
// 10:32"), any other name as it is written. At "toda" and "nenhuma" every name is read as written.

#include <string>
#include <string_view>

#include "speech/reading_level.h"

struct CalendarDay {
  int year = 0, month = 0, day = 0;
};

// Whether lists are read for skimming at the level: the short reading, the count on entering,
// newest first, and Up staying on the first item.
bool ItemReadingSkims(PunctuationLevel level);
// The text an item named name is read as at the level, on the day today.
std::string ItemReadingText(std::string_view name, PunctuationLevel level, CalendarDay today);
// Speaks the item at the current level and date (the list's item speaker).
void ItemReadingSpeak(std::string_view name);
// Says how many items the list holds ("Nenhum folimo" for none); nothing is written.
void ItemReadingSayCount(std::size_t count);
