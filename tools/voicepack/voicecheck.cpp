// Renders sentences as the program says them with the built-in voice, into WAV files for
// listening and measuring: each text goes through the speech front-end (numbers, words,
// characters, punctuation and its pauses) with the settings the program would read, on the
// instant playback device, and what left the device is written as 11025 Hz 8-bit mono with each
// pause as silence. Usage: voicecheck <output folder> [sentence (UTF-8)]...
// Prints per sentence: file, tab, sentence, tab, what the voice did (the front-end's trace).

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "espeak_voice.h"
#include "platform/audio_out.h"
#include "platform/text.h"
#include "speech/speech.h"
#include "tradutor/diphone.h"
#include "tradutor/diphone_settings.h"

namespace {

constexpr int Rate = 11025;

std::vector<std::uint8_t> rendered;
std::size_t blocksTaken = 0;

// One played block as 11025 Hz 8-bit mono (a raised playback rate comes out as heard).
void appendBlock(const AudioOutBlock& block) {
  const int width = block.bits / 8;
  const int channels = std::max(block.channels, 1);
  if (width < 1 || width > 2 || block.rate <= 0) return;
  const std::size_t frames = block.bytes.size() / static_cast<std::size_t>(width * channels);
  auto sample = [&](std::size_t frame) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) {
      const std::uint8_t* at = block.bytes.data() + (frame * channels + c) * width;
      sum += width == 1 ? (at[0] - 128) / 128.0 : static_cast<std::int16_t>(at[0] | at[1] << 8) / 32768.0;
    }
    return sum / channels;
  };
  // Every frame of the block counts (a frame lost at each block's end would be a click).
  const double step = static_cast<double>(block.rate) / Rate;
  for (double t = 0; t < static_cast<double>(frames); t += step) {
    const auto i = static_cast<std::size_t>(t);
    const double next = i + 1 < frames ? sample(i + 1) : sample(i);
    const double v = sample(i) + (next - sample(i)) * (t - static_cast<double>(i));
    rendered.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(128 + 127 * v), 0L, 255L)));
  }
}

void takePlayed() {
  const std::vector<AudioOutBlock> played = AudioOutPlayed();
  for (; blocksTaken < played.size(); ++blocksTaken) appendBlock(played[blocksTaken]);
}

void onTraceEntry(std::string_view entry) {
  if (!entry.starts_with("pause ")) return;
  takePlayed();
  rendered.insert(rendered.end(), static_cast<std::size_t>(std::atoi(entry.data() + 6)) * Rate / 1000, 128);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: voicecheck <output folder> [sentence]...\n";
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 0);  // the front-end polls the window's keys
  AudioOutUseInstant(true);
  // The front-end would wait for Enter on a voice that cannot start: say why instead.
  if (int error = DiphoneInit(); error != 0) {
    std::cerr << "voicecheck: the built-in voice cannot start (" << error << "); is the voice pack built?\n";
    return 1;
  }
  DiphoneClose();
  SpeechInit(0, "");
  std::vector<std::string> sentences(argv + 2, argv + argc);
  if (sentences.empty())
    sentences = {"Folimo Kel, versão 1.1.", "Usuário atual: desconhecido.", "Opção de folimo:",
                 "A mensagem foi enviada com sucesso.", "Você tem 3 mensagens novas na caixa de entrada."};
  std::filesystem::create_directories(argv[1]);
  SpeechTraceWatch(onTraceEntry);
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    rendered.clear();
    blocksTaken = 0;
    AudioOutRecordStart();
    SpeechTraceStart();
    SpeakText(Cp1252FromUtf8(sentences[i]));
    SpeechWaitDone();
    takePlayed();
    const std::string path = (std::filesystem::path(argv[1]) / ("frase" + std::to_string(i + 1) + ".wav")).string();
    if (!WriteWav8(path, rendered)) {
      std::cerr << "voicecheck: cannot write " << path << "\n";
      return 1;
    }
    std::string did;
    for (const std::string& entry : SpeechTrace())
      if (!entry.starts_with("text ")) did += (did.empty() ? "" : ", ") + Utf8FromCp1252(entry);
    std::cout << path << "\t" << sentences[i] << "\t(" << did << ")\n";
  }
  SpeechTraceWatch(nullptr);
  SpeechTraceStop();
  SpeechDone();
  return 0;
}
