// The diphone voice from text to samples, against real time (11025 samples a second), and its
// start (index, data and rules loaded). Uses the installed voice pack of the build tree.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/paths.h"
#include "tradutor/diphone.h"
#include "tradutor/transcription.h"

namespace {

const std::string letters = InstalledDataRoot() + "/kalimu/som/letras";
const std::string diphones = InstalledDataRoot() + "/kalimu/som/difones";

const char* const paragraph =
    "Op\xE7\xE3o de folimo. A mensagem para o servidor foi enviada com sucesso, e a resposta "
    "chegou antes das nove horas. Voc\xEA tem tr\xEAs mensagens novas na caixa de entrada; "
    "deseja ouvir a primeira agora? Pressione a tecla enter para confirmar ou escape para sair.";

void DiphoneSpeechAgainstRealTime(benchmark::State& state) {
  if (DiphoneOpen(letters, diphones) != 0) {
    state.SkipWithError("the voice pack is missing");
    return;
  }
  DiphoneSetTiming(400, 0, 100);
  double samples = 0;
  for (auto _ : state) {
    const DiphoneReport report = DiphoneSynthesize(DiphoneTranscribe(paragraph), false,
                                                   [&samples](const std::uint8_t*, std::size_t size) {
                                                     samples += static_cast<double>(size - 44);
                                                     return true;
                                                   });
    benchmark::DoNotOptimize(report);
  }
  // Seconds of sound made per second of work: the real-time factor.
  state.counters["x_real_time"] = benchmark::Counter(samples / 11025.0, benchmark::Counter::kIsRate);
  DiphoneClose();
}
BENCHMARK(DiphoneSpeechAgainstRealTime)->Unit(benchmark::kMillisecond);

void DiphoneStart(benchmark::State& state) {
  for (auto _ : state) {
    if (DiphoneOpen(letters, diphones) != 0) {
      state.SkipWithError("the voice pack is missing");
      return;
    }
    DiphoneClose();
  }
}
BENCHMARK(DiphoneStart)->Unit(benchmark::kMillisecond);

}  // namespace
