// The browse flow's hot paths over message directories of 10 000 and 100 000 received messages:
// opening the list (F, T), moving in it, listing by person (every file's header read) in
// interleaved pairs with `grep -r -l -m1` over the same files, and making a 4 MB voice
// message's sound ready for the media player; at the reading level "alguma", opening a list to the
// first sample of its first item's speech, and the short reading of one item's name. SDL's dummy video driver and the instant sound device; a throw-away home, so
// that no real settings or messages are touched, removed when the program ends.
//
// Open and by person are timed from the call to the list's first wait for a key: the pause the
// user sits through. A move is timed from its key to its first sound. With
// BENCH_REAL_TIME_SOUND=1 the sound device plays at its real pace (SDL's dummy driver) instead
// of at once: the opening times then show how much of the reading the prompt covers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "console/window.h"
#include "platform/audio_out.h"
#include "platform/base64.h"
#include "platform/text.h"
#include "shell/browse.h"
#include "shell/item_reading.h"
#include "shell/message_sound.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"
#include "store/message_file.h"

namespace fs = std::filesystem;

namespace {

const char* const People[] = {"Maria Lima", "Jo\xE3o Souza", "Ana Paula", "Pedro Alves"};
const std::string Person = "jo\xE3o";

// The home and its message folders; removed when the program ends, whatever ran.
struct Home {
  fs::path path;
  std::map<int, std::string> folders;  // message count -> the folder as the program names it
  ~Home() {
    if (!path.empty()) fs::remove_all(path);
  }
} home;

void writeMessage(const fs::path& file, const std::string& from, const std::string& sound) {
  std::ofstream out(file, std::ios::binary);
  out << "Return-Path: <x@example.org>\r\nMIME-Version: 1.0\r\nX-Mailer: Folimo v.1.0\r\n"
         "Subject: =?iso-8859-1?B?Rm9saW1v?=\r\nFrom: "
      << from << " <pessoa@example.org>\r\nTo: eu@example.org\r\n"
      << "Content-Type: multipart/mixed; boundary=4242\r\n\r\n--4242\r\n"
         "Content-Type: text/plain; charset=ISO-8859-1\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\nFolimo\r\n--4242\r\n"
         "Content-Type: audio/mpeg; name=\"folimo.mp3\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n";
  const std::string encoded = Base64EncodeText(sound);
  for (std::size_t at = 0; at < encoded.size(); at += 64) out << encoded.substr(at, 64) << "\r\n";
  out << "--4242--\r\n.\r\n";
}

void prepareHome() {
  if (!home.path.empty()) return;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  char made[] = "/tmp/bench_browse_XXXXXX";
  if (mkdtemp(made) == nullptr) std::abort();
  home.path = made;
  for (const char* name : {"TECORA_ROOT", "XDG_CONFIG_HOME", "TECORA_SYSDIR", "XDG_DATA_HOME"}) {
    setenv(name, made, 1);
  }
  AudioOutUseInstant(std::getenv("BENCH_REAL_TIME_SOUND") == nullptr);
  SpeechInit(3, "c:\\kalimu\\som\\folimo");  // the program's own prompt recordings, as it plays them
}

fs::path nativeFolder(int count) { return home.path / "kalimu" / ("folimos" + std::to_string(count)); }

// Makes the folder of count received messages (once) the account's message directory.
void useFolder(int count) {
  prepareHome();
  auto& folder = home.folders[count];
  if (folder.empty()) {
    const fs::path native = nativeFolder(count);
    fs::create_directories(native);
    for (int i = 0; i < count; ++i) {
      const std::string who = People[i % 4];
      char name[80];
      std::snprintf(name, sizeof name, " em %02d-%02d-2026 - %02d.%02d.REC", 1 + i % 28,
                    1 + i / 28 % 12, i / 336 % 24, i % 60);
      writeMessage(native / Utf8FromCp1252(who + std::to_string(i) + name), who, "som");
    }
    folder = "c:\\kalimu\\folimos" + std::to_string(count);
  }
  AccountSettings().messageDir = folder;
  EnterMessageDirectory(folder);
}

std::int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Key waits of the list: the moves to make, then Esc. The first wait ends the opening; each
// later key is timed to its first sound: a second thread watches when the sound device's latest
// block started, and the first start after the key is the move's first sound.
int movesLeft = 0;
std::int64_t firstWait = 0;
std::atomic<std::int64_t> keyAt = 0, firstSound = 0;
std::vector<double> soundDelays;  // ms
void nextKey() {
  if (firstWait == 0) firstWait = nowNanos();
  if (keyAt != 0 && firstSound != 0) soundDelays.push_back(static_cast<double>(firstSound - keyAt) / 1e6);
  firstSound = 0;
  keyAt = nowNanos();
  if (movesLeft-- > 0) {
    ConsoleQueueKey(0);
    ConsoleQueueKey(80);  // Down
  } else {
    ConsoleQueueKey(27);
  }
}

// Times BrowseList from its call to the list's first key wait, then leaves with Esc: answers
// the milliseconds.
double timeOpening(std::string_view person) {
  movesLeft = 0;
  keyAt = 0;
  firstWait = 0;
  const std::int64_t start = nowNanos();
  BrowseList(BrowseAll, person);
  return static_cast<double>(firstWait - start) / 1e6;
}

void OpenList(benchmark::State& state) {
  useFolder(static_cast<int>(state.range(0)));
  ConsoleSetKeyWaitHook(nextKey);
  for (auto _ : state) state.SetIterationTime(timeOpening({}) / 1e3);
  ConsoleSetKeyWaitHook(nullptr);
}
BENCHMARK(OpenList)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void MoveInList(benchmark::State& state) {
  useFolder(static_cast<int>(state.range(0)));
  std::atomic<bool> watching = true;
  std::thread watcher([&] {
    while (watching) {
      const std::int64_t started = AudioOutLastBlockStart();
      if (keyAt != 0 && started > keyAt && firstSound == 0) firstSound = started;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  ConsoleSetKeyWaitHook(nextKey);
  soundDelays.clear();
  for (auto _ : state) {
    movesLeft = 200;
    keyAt = 0;
    BrowseList(BrowseAll, {});
  }
  ConsoleSetKeyWaitHook(nullptr);
  watching = false;
  watcher.join();
  if (soundDelays.empty()) {
    state.SkipWithError("no move made a sound (is the voice data built?)");
    return;
  }
  std::sort(soundDelays.begin(), soundDelays.end());
  state.counters["moves"] = static_cast<double>(soundDelays.size());
  state.counters["median_ms"] = median(soundDelays);
  state.counters["p90_ms"] = soundDelays[soundDelays.size() * 9 / 10];
  state.counters["worst_ms"] = soundDelays.back();
}
BENCHMARK(MoveInList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// At "alguma": from the call to the first sample of the first item's speech (after the count),
// the folder read, ordered newest first and its first item's reading made. The first item's
// reading is told by the speech trace; the next block the device starts is its first sample.
std::atomic<std::int64_t> itemSpokenAt = 0, itemSound = 0;
void OpenSkimmedListToFirstItemSound(benchmark::State& state) {
  useFolder(static_cast<int>(state.range(0)));
  SpeechSetPunctuationLevel(PunctuationLevel::Some);
  std::atomic<bool> watching = true;
  std::thread watcher([&] {
    while (watching) {
      const std::int64_t started = AudioOutLastBlockStart();
      if (itemSpokenAt != 0 && started > itemSpokenAt && itemSound == 0) itemSound = started;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  SpeechTraceStart();
  SpeechTraceWatch([](std::string_view entry) {
    if (itemSpokenAt == 0 && entry.starts_with("text ") && entry.find(", ") != std::string_view::npos)
      itemSpokenAt = nowNanos();
  });
  ConsoleSetKeyWaitHook(nextKey);
  std::vector<double> delays;
  for (auto _ : state) {
    itemSpokenAt = 0;
    itemSound = 0;
    const std::int64_t start = nowNanos();
    timeOpening({});
    while (itemSound == 0 && nowNanos() - start < 5'000'000'000) std::this_thread::yield();
    delays.push_back(static_cast<double>(itemSound - start) / 1e6);
    state.SetIterationTime(delays.back() / 1e3);
  }
  ConsoleSetKeyWaitHook(nullptr);
  SpeechTraceWatch(nullptr);
  SpeechTraceStop();
  watching = false;
  watcher.join();
  SpeechSetPunctuationLevel(PunctuationLevel::All);
  state.counters["median_ms"] = median(delays);
}
BENCHMARK(OpenSkimmedListToFirstItemSound)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The short reading's text of one item (its name read, its date put in words).
void ItemReadingOfOneName(benchmark::State& state) {
  const std::string names[] = {"Maria Silva em 05-12-2026 - 10.32.REC", "Jo\xE3o em 04-12-2026 - 23.58.CPR.ENV",
                               "Ana em 28-09-2025 - 08.00 (2).LID", "notas de 2026.txt"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ItemReadingText(names[i++ % 4], PunctuationLevel::Some, {2026, 12, 5}));
}
BENCHMARK(ItemReadingOfOneName);

// How many files of the current folder the list by person holds.
double personMatches() {
  double matches = 0;
  for (const std::string& name : MessageFileNames(BrowseAll)) matches += MatchesPerson(name, Person);
  return matches;
}

// The list by person beside its peer, in interleaved pairs: grep over the same files, stopping
// at the first match in each, its list of names written to a file (whose lines are counted
// afterwards, outside the timing). The reported time is ours; the counters give both medians.
void ListByPersonBesideGrep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  useFolder(count);
  const fs::path names = home.path / "grep-names";
  const std::string grep = "LC_ALL=C grep -r -l -m1 -i -F '" + Person + "' '" +
                           nativeFolder(count).string() + "' > '" + names.string() + "'";
  std::vector<double> ours, theirs;  // ms
  ConsoleSetKeyWaitHook(nextKey);
  for (auto _ : state) {
    ours.push_back(timeOpening(Person));
    state.SetIterationTime(ours.back() / 1e3);
    const std::int64_t grepStart = nowNanos();
    if (std::system(grep.c_str()) != 0) state.SkipWithError("grep failed");
    theirs.push_back(static_cast<double>(nowNanos() - grepStart) / 1e6);
  }
  ConsoleSetKeyWaitHook(nullptr);
  std::ifstream listed(names);
  double grepMatches = 0;
  for (std::string line; std::getline(listed, line);) ++grepMatches;
  state.counters["matches"] = personMatches();
  state.counters["grep_matches"] = grepMatches;
  state.counters["median_ms"] = median(ours);
  state.counters["grep_median_ms"] = median(theirs);
  state.counters["ratio"] = median(ours) / median(theirs);
}
BENCHMARK(ListByPersonBesideGrep)->Arg(10000)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// What Enter does before the media player starts: the 4 MB message read, its parts found and
// the sound decoded into the temporary MP3.
void PrepareSoundOf4MbMessage(benchmark::State& state) {
  useFolder(10000);
  std::string sound(3 * 1024 * 1024, '\0');
  std::mt19937 random(7);
  for (char& byte : sound) byte = static_cast<char>(random());
  writeMessage(nativeFolder(10000) / "grande.LID", "Maria", sound);
  const std::string target = (home.path / "bench_browse_sound.mp3").string();
  for (auto _ : state) {
    LoadedMessage message;
    LoadMessage("grande.LID", message);
    if (DecodeMessageSound("grande.LID", message.sound, target) != SoundWrite::Written) state.SkipWithError("not written");
  }
  fs::remove(target);
  fs::remove(nativeFolder(10000) / "grande.LID");
}
BENCHMARK(PrepareSoundOf4MbMessage)->Unit(benchmark::kMillisecond);

}  // namespace
