// The Portuguese voice's text stages: a long Portuguese text to the phonetic score, in words a
// second (the goal is at least 20 000), each stage alone, and the loading of the four data
// files (the goal is under 10 ms). Uses the installed data of the build tree.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/preprocess.h"
#include "tradutor/portug/prosody.h"
#include "tradutor/portug/stress.h"

namespace {

// About 330 words of ordinary Brazilian prose with numbers, abbreviations and punctuation.
const char* const Paragraphs[] = {
    "A reunião do conselho começou às 9 horas da manhã, na sala 204 do prédio principal, e "
    "durou quase três horas. O Sr. Oliveira abriu a sessão lembrando que o orçamento de 2024 "
    "ficou 12,5% acima do previsto, principalmente por causa das obras na Av. Brasil.",
    "Depois disso, a Dra. Fernanda apresentou os números do primeiro semestre: foram 1.250 "
    "atendimentos, 38 novos contratos e uma queda de 7% nas reclamações. Será que conseguimos "
    "manter esse ritmo até dezembro? Ela acredita que sim, desde que a equipe continue unida.",
    "Os moradores do bairro pediram mais iluminação, calçadas melhores e uma linha de ônibus "
    "que chegue até a estação. Muitos deles trabalham longe de casa e saem antes das seis da "
    "manhã; outros voltam tarde da noite, quando as ruas já estão vazias e escuras.",
    "Na escola municipal, as crianças do 3º ano escreveram cartas para os avós, contando o que "
    "aprenderam sobre a história da cidade, os rios que a cortam e as árvores que ainda restam "
    "nas praças. Que beleza! A professora guardou todas elas numa caixa azul.",
    "O telefone da secretaria é 555-1234, e o atendimento vai de segunda a sexta. Quem precisar "
    "de informações sobre a BR-116 pode ligar também para o departamento de estradas, que "
    "publica boletins diários sobre obras, desvios e condições do tempo.",
    "No fim da tarde, o céu ficou alaranjado e o vento trouxe cheiro de chuva. As pessoas "
    "apressaram o passo, abriram os guarda-chuvas e procuraram abrigo sob as marquises... "
    "Mas a chuva não veio, e a noite caiu tranquila sobre a cidade adormecida.",
};

std::string longText(int copies) {
  std::string text;
  for (int i = 0; i < copies; ++i)
    for (const char* paragraph : Paragraphs) text += Cp1252FromUtf8(paragraph) + " ";
  return text;
}

int wordsIn(const std::string& text) {
  int words = 0;
  bool inWord = false;
  for (char c : text) {
    bool letter = c != ' ';
    if (letter && !inWord) ++words;
    inWord = letter;
  }
  return words;
}

bool loadVoice(benchmark::State& state) {
  if (!PortugLoad(PortugDefaultFolder()).empty()) {
    state.SkipWithError("the voice's data files are not installed");
    return false;
  }
  // A diphone list as large as a full database's: every pair of the inventory.
  const char* names[] = {"a", "@", "e", "E", "i", "o", "O", "u", "an", "en", "in", "on", "un",
                         "y", "w", "yn", "wn", "p", "b", "t", "d", "k", "g", "tS", "dZ", "f", "v",
                         "s", "z", "S", "Z", "m", "n", "J", "l", "L", "r", "r2", "s2", "_"};
  std::vector<std::string> pairs;
  for (const char* a : names)
    for (const char* b : names) pairs.push_back(std::string(a) + "-" + b);
  DiphoneListSet(pairs);
  return true;
}

// Stages 1-5, one line of about 2 000 words at a time (the whole text is 10 such lines).
void TextToScore(benchmark::State& state) {
  if (!loadVoice(state)) return;
  const std::string text = longText(6);
  const int words = wordsIn(text);
  for (auto _ : state) {
    std::vector<std::string> score = PortugScore(text, 0.8, 1.0);
    benchmark::DoNotOptimize(score.data());
  }
  state.counters["words_per_second"] =
      benchmark::Counter(static_cast<double>(words) * state.iterations(), benchmark::Counter::kIsRate);
  PortugDiscard();
}
BENCHMARK(TextToScore)->Unit(benchmark::kMillisecond);

// Sentence by sentence, as the program speaks prompts and messages.
void SentencesToScore(benchmark::State& state) {
  if (!loadVoice(state)) return;
  std::vector<std::string> sentences;
  int words = 0;
  for (const char* paragraph : Paragraphs) {
    sentences.push_back(Cp1252FromUtf8(paragraph));
    words += wordsIn(sentences.back());
  }
  for (auto _ : state) {
    for (const std::string& sentence : sentences) {
      std::vector<std::string> score = PortugScore(sentence, 0.8, 1.0);
      benchmark::DoNotOptimize(score.data());
    }
  }
  state.counters["words_per_second"] =
      benchmark::Counter(static_cast<double>(words) * state.iterations(), benchmark::Counter::kIsRate);
  PortugDiscard();
}
BENCHMARK(SentencesToScore)->Unit(benchmark::kMicrosecond);

// Each stage alone over the same text.
void EachStage(benchmark::State& state) {
  if (!loadVoice(state)) return;
  const std::string text = longText(6);
  const std::string words = TextPreprocess(text);
  const auto tokens = TokeniseText(words);
  const auto intonation = AssignIntonation(tokens, true);
  const auto phonemes = TranscribeTokens(intonation);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 1: benchmark::DoNotOptimize(TextPreprocess(text).size()); break;
      case 2: benchmark::DoNotOptimize(TokeniseText(words).size()); break;
      case 3: benchmark::DoNotOptimize(AssignIntonation(tokens, true).size()); break;
      case 4: benchmark::DoNotOptimize(TranscribeTokens(intonation).size()); break;
      case 5: benchmark::DoNotOptimize(TimeAndPitch(phonemes, 0.8, 1.0).size()); break;
    }
  }
  PortugDiscard();
}
BENCHMARK(EachStage)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

// The four data files: rules, exceptions, abbreviations, prosody.
void LoadDataFiles(benchmark::State& state) {
  for (auto _ : state) {
    if (!PortugLoad(PortugDefaultFolder()).empty()) {
      state.SkipWithError("the voice's data files are not installed");
      return;
    }
  }
  PortugDiscard();
}
BENCHMARK(LoadDataFiles)->Unit(benchmark::kMillisecond);

}  // namespace
