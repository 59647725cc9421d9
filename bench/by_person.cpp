// "By person" over a message folder made beforehand (bench/by_person.py makes it and times grep
// over the same files): the list of the messages from or to one person, each file's header read,
// opened and left with Esc. The folder is the data root's kalimu\folimos: BY_PERSON_ROOT names
// the data root; the person is BY_PERSON_NAME (Windows-1252). One list per repetition.
//   BY_PERSON_ROOT=/tmp/x BY_PERSON_NAME=jo$'\xe3'o bench_by_person --benchmark_repetitions=9
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "console/keyboard.h"
#include "platform/audio_out.h"
#include "shell/browse.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"

namespace {

void ListByPerson(benchmark::State& state) {
  const char* root = std::getenv("BY_PERSON_ROOT");
  const char* person = std::getenv("BY_PERSON_NAME");
  if (root == nullptr || person == nullptr) {
    state.SkipWithError("BY_PERSON_ROOT and BY_PERSON_NAME must be set");
    return;
  }
  for (const char* name : {"TECORA_ROOT", "XDG_CONFIG_HOME", "TECORA_SYSDIR", "XDG_DATA_HOME"}) setenv(name, root, 1);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  AudioOutUseInstant(true);
  SpeechInit(3, "c:\\kalimu\\som\\folimo");
  AccountSettings().messageDir = "c:\\kalimu\\folimos";
  if (!EnterMessageDirectory(AccountSettings().messageDir)) {
    state.SkipWithError("the message folder is missing");
    return;
  }
  ConsoleSetKeyWaitHook([] { ConsoleQueueKey(27); });  // the list, once shown, is left at once
  for (auto _ : state) BrowseList(BrowseAll, person);
  ConsoleSetKeyWaitHook(nullptr);
}
BENCHMARK(ListByPerson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
