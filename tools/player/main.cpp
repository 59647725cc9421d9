// sonareta: plays a voice message's MP3 file in a window of its own.
//   sonareta <file.mp3> [sender's name]
// The environment variable SONARETA_TRACE names a file that receives what the player did, a line
// per event (for tests and for finding faults).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/window.h"
#include "platform/text.h"
#include "player.h"
#include "speech/speech.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s file.mp3 [sender]\n", argv[0]);
    return 2;
  }
  std::string sender;
  for (int i = 2; i < argc; ++i) sender += (i > 2 ? " " : "") + Cp1252FromUtf8(argv[i]);
  if (const char* trace = std::getenv("SONARETA_TRACE")) PlayerSetTraceFile(trace);
  SpeechInit(0, "c:\\kalimu\\som\\folimo");
  const int status = PlayerRun(argv[1], sender);
  if (status == PlayerPlayed) ConsoleClose();
  return status;
}
