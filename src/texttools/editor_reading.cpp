/*
 * Writes long passages into the text window while the voice speaks them, and lets a key cut them
 * short. Reading on gathers a paragraph's lines as it writes them and speaks them together when
 * the next paragraph begins or the text ends. On the way it tests for keys without taking them, so
 * the key that stops it is left for the caller. Help does take its keys, waiting for one after
 * each page.
 */
#include "texttools/editor_reading.h"

#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "console/window.h"
#include "platform/text.h"
#include "speech/speech.h"
#include "widgets/widget_text.h"

namespace {

constexpr unsigned EmptyLinePause = 200;
constexpr int Yellow = 14;
constexpr int White = 15;

// Waits until the voice is silent; a key press ends the wait (and the speech) and stays queued.
void waitSilent() {
  while (SpeechBusy()) ConsoleWaitMessage();
}

void writeLine(std::string_view text, int width) {
  std::string shown = WidgetDisplayText(text.substr(0, static_cast<std::size_t>(width)));
  ConsoleWriteLn(shown);
}

// Looks for a key before speaking, so one pressed while the lines were being written keeps the
// paragraph from starting. An empty paragraph returns at once, without a wait.
void speakParagraph(const std::string& paragraph) {
  if (paragraph.empty() || ConsoleKeyPressed()) return;
  SpeakText(paragraph);
  waitSilent();
}

struct HelpPage {
  int colour;
  const char* title;  // UTF-8; may be null
  const char* text;   // UTF-8
};

constexpr HelpPage HelpPages[] = {
    {Yellow, "Orientações sobre o PALAVRIUM",
     "Esta é a função mais básica de edição do Tecora, para processar textos compostos por "
     "parágrafos. Ele mostra cada parágrafo como diversas linhas na tela. Digite, e use as setas "
     "normalmente para posicionar. Para ler o texto de forma corrida, aperte control-baixo."},
    {White, nullptr,
     "Para apagar uma linha aperte F7. Para juntar um parágrafo com o anterior use control-F7. "
     "Para inserir um parágrafo abaixo, aperte enter. Para quebrar um parágrafo em dois, aperte "
     "control-enter."},
    {Yellow, nullptr,
     "As linhas de continuação do parágrafo possuem um pontinho visual ao início que soa como "
     "clek quando se chega nelas. Linhas em branco também soam como clek."},
    {White, nullptr,
     "Para processar blocos de linhas use control-B seguido de uma letra, indicando Início, Fim, "
     "Copiar, Mover, Desmarcar, Gravar e Ler."},
};

// Writes a text wrapped like the edited text and speaks it whole.
void showAndSpeak(const std::string& text, int width) {
  for (const std::string& line : WrapText(text, width)) writeLine(line, width);
  SpeakText(text);
}

}  // namespace

// from must be the index of an existing line, since that line is read before any check.
int EditorReadOn(const TextLines& lines, int from, int width) {
  ConsoleClearScreen();
  const int count = static_cast<int>(lines.size());
  std::string paragraph(LineText(lines[static_cast<std::size_t>(from)]));
  writeLine(paragraph, width);
  int at = from + 1;
  for (; at < count && !ConsoleKeyPressed(); ++at) {
    const std::string& line = lines[static_cast<std::size_t>(at)];
    if (IsContinuation(line)) {
      writeLine(LineText(line), width);
      paragraph += LineText(line);
      continue;
    }
    speakParagraph(paragraph);
    if (ConsoleKeyPressed()) break;
    writeLine(line, width);
    paragraph = line;
    if (line.empty()) ConsoleDelay(EmptyLinePause);
  }
  if (ConsoleKeyPressed()) {
    SpeechStop();
    return at - 1;  // the last line written
  }
  // The loop speaks a paragraph on meeting the next one, so the last is still unspoken here.
  speakParagraph(paragraph);
  if (ConsoleKeyPressed()) {
    SpeechStop();
    return count - 1;
  }
  for (int beep = 0; beep < 3; ++beep) SpeechBeep();
  FlushKeys();
  SpeakText(Cp1252FromUtf8("Fim de leitura"));
  return -1;
}

void EditorHelp(int width) {
  SpeechBeep();
  SpeechBeep();
  ConsoleClearScreen();
  FlushKeys();
  for (const HelpPage& page : HelpPages) {
    ConsoleSetTextColor(page.colour);
    if (page.title != nullptr) {
      const std::string title = Cp1252FromUtf8(page.title);
      writeLine(title, width);
      ConsoleWriteLn();
      SpeakText(title);
    }
    showAndSpeak(Cp1252FromUtf8(page.text), width);
    const std::uint8_t key = ConsoleReadKey();
    if (key == 0) ConsoleReadKey();
    // The voice may still be on this page when the key comes; it is stopped so that it does not
    // run on into the next page.
    SpeechStop();
    FlushKeys();
    if (key == KeyByteEscape) break;
  }
  SpeechBeep();
  SpeechBeep();
  ConsoleSetTextColor(White);
  ConsoleClearScreen();
}
