// File names made from outside text, and the names of a message folder that grows.
//   NameOfLongSubject        the received file's name of a 300 000-character subject, from the
//                            payload of its encoded word as the monitor reads it
//   PendingFileOfLongFrom    the pending file of a reply to a message whose From is 300 000
//                            characters long (the destination becomes the name): the whole file
//                            written, synced and named
//   StoreOneSubject/n        n messages, all with one subject, stored through the store into an
//                            empty folder ("stem", "stem (2)", ... "stem (n)")
//   StoreOneSubjectOf100000  100 000 messages of which 1 000 share one subject, the others each
//                            their own
//   StoreNextInto/n/m/k/c    k more messages stored into a folder that holds n of their subject
//                            (in capitals when c is 1: names differing only in case) and m others
//                            already, made beforehand with plain writes: one pass of the monitor
//                            over a folder of that size; the store's first reading of the folder
//                            is not timed
// Counter "per_message": the time per message stored (flat when storing n costs O(n)).
// The folders go to $TMPDIR (default /tmp); with TMPDIR=/dev/shm the syncs cost nothing and the
// names' own cost shows.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mail/account.h"
#include "mail/pop3.h"
#include "mail/smtp.h"
#include "platform/base64.h"
#include "platform/folder_index.h"
#include "platform/text.h"
#include "store/message_dir.h"
#include "store/received_mail.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t LongText = 300000;
const std::string SharedSubject = "Folimo de Maria Lima em 05/01/2026 - 09:05";

fs::path scratch;

// A throw-away home ($TECORA_ROOT and the settings point into it) and, in it, a fresh message
// folder that becomes the current directory.
void freshFolder() {
  if (scratch.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    scratch = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
              ("tecora-bench-names-" + std::to_string(::getpid()));
    for (const char* name : {"TECORA_ROOT", "XDG_CONFIG_HOME", "TECORA_SYSDIR", "XDG_DATA_HOME"}) {
      setenv(name, scratch.c_str(), 1);
    }
    FolderIndexStart();  // as the program does at its start
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch / "folimos");
  fs::create_directories(scratch / "folimos");
  EnterMessageDirectory("c:\\folimos");
}

void removeScratch() {
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);
}

// Stores one message of the subject through the store, as the monitor does.
void store(ReceivedIndex& index, const std::string& subject, long number) {
  IncomingMessage message;
  std::string name;
  const auto line = [&](std::string_view text) { return ReceivedMailAddPiece(message, text, true, true); };
  if (!ReceivedMailBegin(message, ReceivedFileName(subject)) ||
      !line("Message-ID: <" + std::to_string(number) + "@bench>") || !line("Subject: " + subject) ||
      !line("") || !line("oi") || !line(".") || ReceivedMailStore(index, message, name) != ReceivedStore::Stored) {
    std::abort();  // a benchmark that stored nothing would time nothing
  }
}

std::string distinctSubject(long number) { return "Folimo de Pessoa " + std::to_string(number) + " em 05/01/2026 - 09:05"; }

// Seconds per message, printed with its unit ("41.2us").
void reportPerMessage(benchmark::State& state, long messages) {
  state.counters["per_message"] = benchmark::Counter(
      static_cast<double>(messages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void NameOfLongSubject(benchmark::State& state) {
  const std::string word = Base64EncodeText("Folimo de " + std::string(LongText, 'a') + " em 05/01/2026 - 09:05");
  for (auto _ : state) benchmark::DoNotOptimize(ReceivedFileName(Base64DecodeWord(word)));
}
BENCHMARK(NameOfLongSubject)->Unit(benchmark::kMillisecond);

void PendingFileOfLongFrom(benchmark::State& state) {
  freshFolder();
  Account account;
  account.userName = "Eu";
  account.userAddress = "eu@example.org";
  const std::string from = std::string(LongText, 'a') + " <ana@example.org>";
  for (auto _ : state) {
    const std::string file = ComposeMessageFile("", "", from, account);
    if (file.empty()) std::abort();
    state.PauseTiming();
    fs::remove(fs::path(Utf8FromCp1252(file)));
    state.ResumeTiming();
  }
  removeScratch();
}
BENCHMARK(PendingFileOfLongFrom)->Unit(benchmark::kMillisecond);

void StoreOneSubject(benchmark::State& state) {
  const long count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    freshFolder();
    state.ResumeTiming();
    ReceivedIndex index;
    for (long n = 0; n < count; ++n) store(index, SharedSubject, n);
  }
  reportPerMessage(state, count);
  removeScratch();
}
BENCHMARK(StoreOneSubject)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void StoreOneSubjectOf100000(benchmark::State& state) {
  constexpr long Count = 100000, Shared = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    freshFolder();
    state.ResumeTiming();
    ReceivedIndex index;
    for (long n = 0; n < Count; ++n) {
      store(index, n % (Count / Shared) == 0 ? SharedSubject : distinctSubject(n), n);
    }
  }
  reportPerMessage(state, Count);
  removeScratch();
}
BENCHMARK(StoreOneSubjectOf100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void StoreNextInto(benchmark::State& state) {
  const long held = state.range(0), others = state.range(1), added = state.range(2);
  const bool otherCase = state.range(3) != 0;
  ReceivedIndex index;  // outside the timed part: letting go of what it knows of the folder is not storing
  for (auto _ : state) {
    state.PauseTiming();
    freshFolder();
    index = {};
    std::string stem = Utf8FromCp1252(ReceivedFileName(SharedSubject));
    for (char& c : stem) c = otherCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    for (long n = 1; n <= held; ++n) {
      std::ofstream(stem + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ".LID") << "x\r\n";
    }
    for (long n = 0; n < others; ++n) {
      std::ofstream(Utf8FromCp1252(ReceivedFileName(distinctSubject(n))) + ".LID") << "x\r\n";
    }
    store(index, distinctSubject(-1), -1);  // the store's own first reading of the folder
    state.ResumeTiming();
    for (long n = 0; n < added; ++n) store(index, SharedSubject, n);
  }
  reportPerMessage(state, added);
  removeScratch();
}
BENCHMARK(StoreNextInto)
    ->Args({200, 0, 10, 0})
    ->Args({2000, 0, 10, 0})
    ->Args({20000, 0, 10, 0})
    ->Args({1000, 99000, 10, 0})
    ->Args({20000, 0, 1, 0})  // single messages: what the slowest folders allow to measure
    ->Args({1000, 99000, 1, 0})
    ->Args({20000, 0, 10, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
