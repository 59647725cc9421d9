#pragma once
// The computer's local date and time.

#include <cstdint>

struct LocalDateTime {
  int year, month, day, dayOfWeek;  // dayOfWeek: 0 Sunday .. 6 Saturday
  int hour, minute, second, millisecond;
  int utcOffsetMinutes;  // local time minus UTC, e.g. -180 in Brasília
};

LocalDateTime LocalNow();
// Days from 1 January 1970 to the date (proleptic Gregorian calendar; negative before 1970).
std::int64_t DaysSince1970(int year, int month, int day);
