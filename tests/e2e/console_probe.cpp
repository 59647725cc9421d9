// A small program on the console alone, for the end-to-end harness: opens the window titled
// "Console probe", echoes what it reads and records every key byte (decimal, one key per line,
// extended keys as "0 code") in the file named by PROBE_OUT. F2 puts "ação", CR LF, "fim" on the
// clipboard; F3 records what the clipboard holds as "paste:" and its bytes in hexadecimal. Esc
// ends it through ConsoleClose.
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
    if (key == 0) {
      const std::uint8_t code = ConsoleReadKey();
      line += " " + std::to_string(code);
      if (code == 60) ConsoleCopyText("a\xE7\xE3o\r\nfim");
      if (code == 61) {
        line = "paste:";
        char hex[4];
        for (const char c : ConsolePasteText(100)) {
          std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
          line += hex;
        }
      }
    }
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
