// Renders sentences through the Portuguese voice into WAV files, for listening and measuring,
// and writes each sentence's phonetic score beside its sound.
// Usage: doralcheck <output folder> [sentence (UTF-8)]...

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/tts.h"

// Each sentence gets its own start and close of the voice, because the WAV path is given to
// TtsStart. A voice that cannot start ends the run with 1.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: doralcheck <output folder> [sentence]...\n";
    return 2;
  }
  // With only the folder given, both ends of the range are equal, the list is empty and the
  // built-in sentences are used.
  std::vector<std::string> sentences(argv + 2, argv + argc);
  if (sentences.empty())
    sentences = {"A mensagem foi enviada com sucesso.", "Você tem mensagens novas?",
                 "São 1234 mensagens, 15 lidas e 7,5 por cento pendentes.",
                 "Folimo Kel é um programa para mandar mensagens faladas e escritas. Ele fala tudo o que "
                 "escreve na tela, e cada tecla responde na hora. Quando chega uma mensagem nova, o programa "
                 "avisa, e você pode ouvir, responder ou apagar a mensagem sem ajuda de ninguém."};
  std::filesystem::create_directories(argv[1]);
  int number = 0;
  for (const std::string& sentence : sentences) {
    // The voice takes Windows-1252 text, while the arguments and the built-in sentences are UTF-8.
    const std::string text = Cp1252FromUtf8(sentence);
    const std::filesystem::path wav = std::filesystem::path(argv[1]) / ("doral" + std::to_string(++number) + ".wav");
    if (!TtsStart(0, 0, 0, wav.string())) {
      std::cerr << "doralcheck: the voice cannot be started: " << Utf8FromCp1252(TtsLastError()) << "\n";
      return 1;
    }
    // The result is kept until after the close, so a refused line still leaves a score file to
    // look at; it is reported without changing the exit code.
    const bool spoken = TtsSynthesize(text);
    std::ofstream score(wav.string() + ".score");
    for (const std::string& line : PortugScore(text, TtsDurationFactor(), TtsPitchFactor())) score << line << "\n";
    TtsClose();
    if (!spoken) std::cerr << "doralcheck: a score line was refused in " << wav << "\n";
    std::cout << wav.string() << '\t' << sentence << '\n';
  }
  return 0;
}
