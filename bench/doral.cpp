// The Portuguese voice from text to samples (text stages and the diphone synthesizer library),
// side by side with the espeak-ng library on the same text, both against real time; and the
// time to the first sound of a one-line prompt (its whole synthesis: a prompt is one piece).
// Uses the synthesizer library and the database of the build tree.

#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/tts.h"

namespace {

const char* const paragraph =
    "Op\xE7\xE3o de folimo. A mensagem para o servidor foi enviada com sucesso, e a resposta "
    "chegou antes das nove horas. Voc\xEA tem tr\xEAs mensagens novas na caixa de entrada; "
    "deseja ouvir a primeira agora? Pressione a tecla enter para confirmar ou escape para sair.";
const char* const prompt = "Op\xE7\xE3o de folimo:";

// Sound goes nowhere: only making it is measured.
constexpr const char* Discard = "/dev/null";

// Seconds of sound the voice makes for the text: the durations of its score.
double doralSeconds(const char* text) {
  double ms = 0;
  for (const std::string& line : PortugScore(text, TtsDurationFactor(), TtsPitchFactor()))
    if (!line.empty() && line[0] != ';') ms += std::atof(line.c_str() + line.find(' ') + 1);
  return ms / 1000;
}

void DoralTextToSound(benchmark::State& state) {
  if (!TtsStart(0, 0, 0, "")) {
    state.SkipWithError("the Portuguese voice cannot start (library or database missing)");
    return;
  }
  TtsClose();
  if (!TtsStart(0, 0, 0, Discard)) {
    state.SkipWithError("cannot write to /dev/null");
    return;
  }
  for (auto _ : state) TtsSynthesize(paragraph);
  state.counters["realtime"] = benchmark::Counter(doralSeconds(paragraph) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  TtsClose();
}

int espeakSamples = 0;
int countSamples(short*, int count, espeak_EVENT*) {
  espeakSamples += count;
  return 0;
}

void EspeakTextToSound(benchmark::State& state) {
  // Started once: the benchmark calls this function several times.
  static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  if (rate <= 0 || espeak_SetVoiceByName("pt-br") != EE_OK) {
    state.SkipWithError("espeak-ng or its Brazilian voice is missing");
    return;
  }
  espeak_SetSynthCallback(countSamples);
  const std::string text = Utf8FromCp1252(paragraph);
  espeakSamples = 0;
  for (auto _ : state) {
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(espeakSamples) / rate, benchmark::Counter::kIsRate);
}

void DoralFirstSoundOfPrompt(benchmark::State& state) {
  if (!TtsStart(0, 0, 0, Discard)) {
    state.SkipWithError("the Portuguese voice cannot start");
    return;
  }
  for (auto _ : state) TtsSynthesize(prompt);
  TtsClose();
}

}  // namespace

BENCHMARK(DoralTextToSound)->Unit(benchmark::kMillisecond);
BENCHMARK(EspeakTextToSound)->Unit(benchmark::kMillisecond);
BENCHMARK(DoralFirstSoundOfPrompt)->Unit(benchmark::kMillisecond);
