/*
 * Each call takes a single LocalNow reading, so its fields belong together, and narrows them to 16
 * bits; the time ends in hundredths, 987 ms giving 98.
 */
#include "console/window.h"
#include "platform/clock.h"

ConsoleDate ConsoleGetDate() {
  LocalDateTime now = LocalNow();
  return {static_cast<std::uint16_t>(now.year), static_cast<std::uint16_t>(now.month),
          static_cast<std::uint16_t>(now.day), static_cast<std::uint16_t>(now.dayOfWeek)};
}

ConsoleTime ConsoleGetTime() {
  LocalDateTime now = LocalNow();
  return {static_cast<std::uint16_t>(now.hour), static_cast<std::uint16_t>(now.minute),
          static_cast<std::uint16_t>(now.second), static_cast<std::uint16_t>(now.millisecond / 10)};
}
