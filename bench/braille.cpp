// Braille output's hot path: a screen row translated to the cells of a display, and a row
// written to the console with braille on (translation, the hand-over to the display thread and
// the drawing). The second needs a braille daemon: run BRLTTY and point BRLAPI_HOST and
// BRLAPI_AUTH at it (without one that benchmark reports an error).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "console/braille.h"
#include "console/braille_translate.h"
#include "console/window.h"

namespace {

// Rows as the program writes them: prompts, numbers, capitals, signs, a blank tail.
const std::string Rows[] = {
    "Digite o endere\xE7o do destinat\xE1rio e tecle ENTER.",
    "Mensagem 12 de 345, recebida em 05.01.2026 \xE0s 09:05 (3) - 1.000 bytes",
    "ONU: \x93Relat\xF3rio\x94 n\xBA 2 \x96 50% dos 1\xAA colocados \x80 10,50 [7]",
};

void TranslateRow(benchmark::State& state) {
  std::string rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = Rows[i] + std::string(80 - Rows[i].size(), ' ');
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BrailleCells(rows[i], 40));
    i = (i + 1) % 3;
  }
}
BENCHMARK(TranslateRow);

void openConsole() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  char folder[] = "/tmp/bench_braille_XXXXXX";
  if (mkdtemp(folder) != nullptr) {
    for (const char* name : {"TECORA_ROOT", "XDG_CONFIG_HOME", "TECORA_SYSDIR", "XDG_DATA_HOME"}) setenv(name, folder, 1);
  }
  ConsoleOpen();
}

void writeRows(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    ConsoleGotoXY(1, 1);
    ConsoleWriteText(Rows[i].data(), Rows[i].size());
    ConsoleClearToEol();
    i = (i + 1) % 3;
  }
}

void WriteRowWithBraille(benchmark::State& state) {
  openConsole();
  if (!BrailleIsOn()) {
    state.SkipWithError("no braille daemon (BRLAPI_HOST, BRLAPI_AUTH)");
    return;
  }
  writeRows(state);
}
BENCHMARK(WriteRowWithBraille);

// The same rows with braille off, for comparison.
void WriteRowWithoutBraille(benchmark::State& state) {
  openConsole();
  BrailleClose();
  writeRows(state);
}
BENCHMARK(WriteRowWithoutBraille);

}  // namespace
