// portug_words: the Portuguese voice's text stages from the command line.
//
//   portug_words [--data FOLDER] [--score | --phonemes | --text] < words.txt
//   portug_words --diphone FOLDER < words.txt
//
// Default: each input line (UTF-8) is a word; the output is "word<TAB>phonemes", the phonemes
// in the voice's inventory separated by blanks, "'" before the stressed one. --score prints the
// phonetic score (format 5) of each input line, with every diphone taken as present, and
// --phonemes the phoneme list (format 4), --text the pre-processed text (format 1) with its runs
// of blanks squeezed. FOLDER holds portug.nrl, .exc, .abr and .pro
// (default: the installed data, kalimu/doraltts/ of the data root). --diphone prints instead the
// built-in diphone voice's transcription of each line ("word<TAB>[k/A/z/a]"), read with the
// regras.rgr and portug.exc of FOLDER.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tradutor/transcription.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/preprocess.h"
#include "tradutor/portug/prosody.h"

namespace {

// Every pair of the inventory's names, so that the score shows no bridging.
std::vector<std::string> everyPair() {
  const char* names[] = {"a", "@", "e", "E", "i", "o", "O", "u", "an", "en", "in", "on", "un",
                         "y", "w", "yn", "wn", "p", "b", "t", "d", "k", "g", "tS", "dZ", "f", "v",
                         "s", "z", "S", "Z", "m", "n", "J", "l", "L", "r", "r2", "s2", "_"};
  std::vector<std::string> pairs;
  for (const char* a : names)
    for (const char* b : names) pairs.push_back(std::string(a) + "-" + b);
  return pairs;
}

// The built-in voice's transcription of every input line.
int diphoneWords(const std::string& folder) {
  if (!DiphoneRulesLoad(folder + "/regras.rgr") || !DiphoneExceptionsLoad(folder + "/portug.exc")) {
    std::fprintf(stderr, "cannot read regras.rgr or portug.exc in %s\n", folder.c_str());
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << line << '\t' << Utf8FromCp1252(DiphoneTranscribe(Cp1252FromUtf8(line))) << '\n';
  }
  DiphoneRulesDiscard();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder(PortugDefaultFolder());
  enum class Mode { Words, Score, Phonemes, Text } mode = Mode::Words;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) folder = argv[++i];
    else if (arg == "--score") mode = Mode::Score;
    else if (arg == "--phonemes") mode = Mode::Phonemes;
    else if (arg == "--text") mode = Mode::Text;
    else if (arg == "--diphone" && i + 1 < argc) return diphoneWords(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: %s [--data FOLDER] [--score | --phonemes | --text] | --diphone FOLDER < lines\n", argv[0]);
      return 2;
    }
  }
  if (std::string error = PortugLoad(folder); !error.empty()) {
    std::fprintf(stderr, "%s (%s)\n", Utf8FromCp1252(error).c_str(), folder.c_str());
    for (const std::string& message : ProsodyMessages())
      std::fprintf(stderr, "%s\n", Utf8FromCp1252(message).c_str());
    return 1;
  }
  DiphoneListSet(everyPair());
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string text = Cp1252FromUtf8(line);
    if (mode == Mode::Words) {
      out = line;
      out += '\t';
      out += Utf8FromCp1252(PortugWordPhonemes(text));
      out += '\n';
      std::cout << out;
    } else if (mode == Mode::Text) {
      std::string words;
      for (char c : TextPreprocess(text)) {
        if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += c;
      }
      if (!words.empty() && words.back() == ' ') words.pop_back();
      std::cout << Utf8FromCp1252(words) << '\n';
    } else {
      auto lines = mode == Mode::Score ? PortugScore(text) : PortugPhonemes(text);
      for (const std::string& l : lines) std::cout << Utf8FromCp1252(l) << '\n';
    }
  }
  return 0;
}
