#include "audio/mp3.h"
#include "console/window.h"
#include "shell/program.h"

int main() {
  ConsolePrepare();  // the display connection first, while the program has one thread
  Mp3EncoderStart();
  ProgramStart();
  MainMenu();
  ProgramFinish();
}
