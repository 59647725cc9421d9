#include "audio/mp3.h"
#include "shell/program.h"

int main() {
  Mp3EncoderStart();
  ProgramStart();
  MainMenu();
  ProgramFinish();
}
