/*
 * Turns the letter typed after the block command into an action on the caller's text and marked
 * block. The block is passed by reference, so lines marked in one call can be used in the next.
 * Letters that mark set it without any check; saving tests it at the moment of use, and copying
 * and moving take the new block from CopyBlockTo. Reading asks for a name, loads the file into a
 * separate list and touches the text once the read has succeeded.
 */
#include "texttools/editor_blocks.h"

#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "platform/text.h"
#include "speech/speech.h"
#include "texttools/editor_files.h"

namespace {

std::string said(std::string_view utf8) { return Cp1252FromUtf8(utf8); }

void saveBlock(const TextLines& lines, LineBlock block, const PromptPlace& place) {
  if (!BlockValid(lines, block)) {
    SpeechBeep();
    return;
  }
  const std::string name(TrimBlanks(PromptText(place, said("Arquivo a gravar: "))));
  if (name.empty()) {
    SpeechBeep();
    return;
  }
  const bool saved = EditorWriteParagraphs(name, JoinParagraphs(lines, block.first, block.last));
  SpeakText(said(saved ? "Bloco gravado." : "Erro ao gravar o bloco."));
}

void readBlock(TextLines& lines, int current, LineBlock& block, const PromptPlace& place) {
  const std::string name(TrimBlanks(PromptFileToRead(place, said("Arquivo a ler: "))));
  if (name.empty()) {
    SpeechBeep();
    return;
  }
  TextLines loaded;
  const EditorReadResult result = EditorReadLines(name, loaded);
  if (result != EditorReadResult::Read) {
    PromptWaitEnter(place, said(EditorReadFailureText(result)));
    return;
  }
  for (std::string& l : loaded) ExpandLeadingTabs(l);
  const int count = static_cast<int>(loaded.size());
  lines.insert(lines.begin() + current, loaded.begin(), loaded.end());
  block = {current, current + count - 1};
  SpeakText(said("Bloco lido."));
}

void speakValidBlockLetters() {
  SpeakText(said("Erro: operações válidas:"));
  for (const char* item : {"i - Início", "f - Fim", "t - Marca tudo", "d - Desmarcar", "c - Copiar",
                           "m - Mover", "g - Gravar", "l - Ler"}) {
    if (ConsoleKeyPressed()) return;
    SpeakText(said(item));
  }
}

}  // namespace

void EditorBlockCommand(TextLines& lines, int current, LineBlock& block, const PromptPlace& place) {
  SpeakText(said("Bloco"));
  std::uint8_t key = ConsoleReadKey();
  SpeechStop();
  // An extended key arrives as 0 and then a code. The code is taken here so that it is not read as
  // the next key; key stays 0 and ends in the default case.
  if (key == 0) ConsoleReadKey();
  switch (key >= 'a' && key <= 'z' ? key - 32 : key) {
    case 'I':
      SpeakText(said("Início"));
      block.first = current;
      break;
    case 'F':
      SpeakText(said("Fim"));
      block.last = current;
      break;
    case 'T':
      SpeakText(said("Tudo marcado"));
      block = {0, static_cast<int>(lines.size()) - 1};
      break;
    case 'D':
      SpeakText(said("Desmarcar"));
      block = {};
      break;
    case 'C':
      SpeakText(said("Copiar"));
      block = CopyBlockTo(lines, block, current, false);
      break;
    case 'M':
      SpeakText(said("Mover"));
      block = CopyBlockTo(lines, block, current, true);
      break;
    case 'G':
      saveBlock(lines, block, place);
      break;
    case 'L':
      readBlock(lines, current, block, place);
      break;
    default:
      speakValidBlockLetters();
      break;
  }
}

