#include "platform/crash_point.h"

#include <csignal>
#include <cstdlib>

void CrashPoint(std::string_view point) {
  // Read at every point, not once: a test sets it in a child process made after the first read.
  const char* armed = std::getenv("FOLIMO_CRASH_AT");
  if (armed != nullptr && point == armed) std::raise(SIGKILL);
}
