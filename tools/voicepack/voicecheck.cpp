// Renders sentences through the diphone voice of the installed voice pack into WAV files, for
// listening. Usage: voicecheck <output folder> [sentence (UTF-8)]...

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "espeak_voice.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tradutor/diphone.h"
#include "tradutor/transcription.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: voicecheck <output folder> [sentence]...\n";
    return 2;
  }
  const std::string share = InstalledDataRoot();
  if (int error = DiphoneOpen(share + "/kalimu/som/letras", share + "/kalimu/som/difones"); error != 0) {
    std::cerr << "voicecheck: the voice pack cannot be opened (" << error << ")\n";
    return 1;
  }
  DiphoneSetTiming(400, 0, 100);
  std::vector<std::string> sentences(argv + 2, argv + argc);
  if (sentences.empty())
    sentences = {"Folimo Kel, versão um ponto um.", "Usuário atual: desconhecido.", "Opção de folimo:",
                 "A mensagem foi enviada com sucesso.", "Você tem três mensagens novas na caixa de entrada."};
  std::filesystem::create_directories(argv[1]);
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    std::vector<std::uint8_t> samples;
    const DiphoneReport report =
        DiphoneSynthesize(DiphoneTranscribe(Cp1252FromUtf8(sentences[i])), false,
                          [&samples](const std::uint8_t* image, std::size_t size) {
                            samples.insert(samples.end(), image + 44, image + size);
                            return true;
                          });
    const std::string path = (std::filesystem::path(argv[1]) / ("frase" + std::to_string(i + 1) + ".wav")).string();
    WriteWav8(path, samples);
    std::cout << path << "\t" << sentences[i] << "\t(units " << report.units << ", fallbacks " << report.fallbacks
              << ", noise " << report.noiseBursts << ", dropped " << report.droppedUnits << ")\n";
  }
  DiphoneClose();
  return 0;
}
