// The console's hot paths: a full repaint of the 80 x 25 window from the planes, and writing a
// screen of text that scrolls, each shown on the window. Runs on SDL's dummy video driver unless
// SDL_VIDEODRIVER is set, with a throw-away home so that no real settings are read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "console/window.h"
#include "platform/screen.h"

namespace {

void openConsole() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  char folder[] = "/tmp/bench_console_XXXXXX";
  if (mkdtemp(folder) != nullptr) {
    for (const char* name : {"TECORA_ROOT", "XDG_CONFIG_HOME", "TECORA_SYSDIR", "XDG_DATA_HOME"}) {
      setenv(name, folder, 1);
    }
  }
  ConsoleOpen();
  // A screen of mixed colours so that rows break into several runs.
  for (int row = 1; row <= ConsoleRows; ++row) {
    ConsoleGotoXY(1, row);
    for (int part = 0; part < 4; ++part) {
      ConsoleSetTextColor((row + part) % 16);
      const std::string text(20, static_cast<char>('A' + (row + part) % 26));
      ConsoleWriteText(text.data(), text.size());
    }
  }
}

void FullRepaint(benchmark::State& state) {
  openConsole();
  // Shown every time: writes within a frame of each other are otherwise shown once.
  for (auto _ : state) {
    ConsoleRepaint();
    ScreenFlush();
  }
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond);

void WriteScreenWithScrolling(benchmark::State& state) {
  openConsole();
  std::string screen;
  for (int row = 0; row < ConsoleRows; ++row) {
    screen += "Linha " + std::to_string(row) + ": " + std::string(60, static_cast<char>('a' + row % 26)) + "\r\n";
  }
  ConsoleGotoXY(1, ConsoleRows);
  for (auto _ : state) {
    ConsoleWriteText(screen.data(), screen.size());
    ScreenFlush();
  }
}
BENCHMARK(WriteScreenWithScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace
