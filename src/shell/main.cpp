#include "shell/program.h"

int main() {
  ProgramStart();
  MainMenu();
  ProgramFinish();
}
