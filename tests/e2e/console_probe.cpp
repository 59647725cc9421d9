// A small program on the console alone, for the end-to-end harness: opens the window titled
// "Console probe", echoes what it reads and records every key byte (decimal, one key per line,
// extended keys as "0 code") in the file named by PROBE_OUT. Esc ends it through ConsoleClose.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/keyboard.h"
#include "console/window.h"

int main() {
  const char* out = std::getenv("PROBE_OUT");
  if (out == nullptr) return 2;
  ConsoleSetTitle("Console probe");
  ConsoleWriteLn("Teclas:");
  for (;;) {
    const std::uint8_t key = ConsoleReadKey();
    std::string line = std::to_string(key);
    if (key == 0) line += " " + std::to_string(ConsoleReadKey());
    if (FILE* file = std::fopen(out, "a")) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fclose(file);
    }
    if (key == 27) {
      ConsoleWrite("Fim");
      ConsoleClose();
    }
    if (key >= 32) ConsoleWriteText(reinterpret_cast<const char*>(&key), 1);
  }
}
