// A ten-minute spoken message from the Enter that ends the recording to "Folimo enviado.", in its
// two parts, each timed alone: the recording (22050 Hz, 16-bit mono) encoded to MP3 at
// 56 kbit/s, and the sending of one MP3 encoded once beforehand (untimed): the pending file
// written with the base64 attachment, the message sent to the loopback SMTP server of the mail
// tests (aiosmtpd, started here) and marked sent. The questions between those steps wait for the
// user and are not counted. Counter "cpu_s": processor seconds of an encoding (ours: this
// process; lame: its process).
//   EncodedAfterTheRecording   the whole WAV encoded after Enter (Mp3Encode)
//   EncodedDuringTheRecording  the recorder's 8192-byte buffers handed to the encoder as they
//                              fill (Mp3LiveAdd, as the recorder's sink does): all but the last
//                              ring of 8 before Enter, untimed; after Enter the last ring (the
//                              most one poll collects) and the last frames
//   LameCommandLine            the lame command line on the same WAV with the same settings
//   OneRecordingBuffer         one buffer's encoding: the work each poll adds while recording
//   SendSpokenMessage          compose, send and mark sent, the MP3 made once before
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/mp3.h"
#include "mail/channel.h"
#include "mail/smtp.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/wav.h"
#include "store/message_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int Rate = 22050;
constexpr int Seconds = 600;
constexpr std::size_t BufferBytes = 8192, RingBuffers = 8;

// The scratch home, the recording and the loopback server, made once.
struct Setting {
  fs::path home = fs::temp_directory_path() / ("tecora-bench-send-" + std::to_string(::getpid()));
  std::string wav = (home / "recording.wav").string();
  Account account;
  pid_t server = -1;
  std::string problem;

  Setting() {
    fs::create_directories(home / "root" / "folimos");
    for (const char* name : {"TECORA_ROOT", "XDG_CONFIG_HOME", "TECORA_SYSDIR", "XDG_DATA_HOME", "TMPDIR", "XDG_RUNTIME_DIR"}) {
      setenv(name, (home / "root").c_str(), 1);
    }
    writeRecording();
    startServer();
    account.userName = "Jo\xE3o";
    account.userAddress = "joao@example.test";
    account.smtpHost = "localhost";
    if (!NetStartup()) problem = "no sockets";
    if (!Mp3EncoderLoad()) problem = "the MP3 encoder library is missing";
    if (!ChangeDirectory((home / "root" / "folimos").string())) problem = "no message folder";
  }
  ~Setting() {
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
    fs::remove_all(home);
  }

  // A voiced tone rising and falling in syllables, with some hiss.
  void writeRecording() {
    const std::size_t count = static_cast<std::size_t>(Rate) * Seconds;
    samples.resize(count);
    std::mt19937 noise(3);
    std::normal_distribution<double> hiss(0, 300);
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / Rate;
      const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
      samples[i] = static_cast<std::int16_t>(envelope * 9000 * std::sin(2 * M_PI * 180 * t) + hiss(noise));
    }
    std::uint8_t header[WavHeaderSize];
    MakeWavHeader(header, static_cast<std::uint32_t>(count * 2), Rate, 1, 16);
    std::ofstream out(wav, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), WavHeaderSize);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(count * 2));
  }

  std::vector<std::int16_t> samples;

  void startServer() {
    const fs::path script = fs::path(__FILE__).parent_path().parent_path() / "tests" / "peers" / "smtp_peer.py";
    const fs::path portFile = home / "smtp.port";
    std::vector<std::string> words = {"/usr/bin/python3", script.string(), "--dir", (home / "delivered").string(),
                                      "--port-file", portFile.string()};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&server, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      problem = "the SMTP server cannot start";
      return;
    }
    for (int wait = 0; wait < 300 && account.smtpPort == 25; ++wait) {
      std::ifstream in(portFile);
      int port = 0;
      if (in >> port) account.smtpPort = port;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (account.smtpPort == 25) problem = "the SMTP server did not listen";
  }
};

Setting& setting() {
  static Setting s;
  return s;
}

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const std::uint8_t* recordingBytes(const Setting& s, std::size_t offset) {
  return reinterpret_cast<const std::uint8_t*>(s.samples.data()) + offset;
}

// The pending file written, sent and marked sent; false when the server did not take it.
bool sendSpoken(const Setting& s, const std::string& mp3) {
  const std::string pending = ComposeMessageFile("", mp3, "maria@example.test", s.account);
  if (pending.empty() || SendMessageFile(pending, s.account) != SmtpSendResult::Sent) return false;
  RenameFile(pending, pending + ".ENV");
  return true;
}

// Times the encoding after Enter: encodeAfterEnter marks the Enter's processor time and gives
// the MP3's name, or empty on failure; the MP3 is removed untimed.
template <typename EncodeAfterEnter>
void encodingAfterEnter(benchmark::State& state, EncodeAfterEnter encodeAfterEnter) {
  Setting& s = setting();
  if (!s.problem.empty()) {
    state.SkipWithError(s.problem.c_str());
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    double cpuBefore = 0;
    const std::string mp3 = encodeAfterEnter(state, cpuBefore);
    cpu += cpuSeconds(RUSAGE_SELF) - cpuBefore;
    state.PauseTiming();
    if (mp3.empty()) {
      state.SkipWithError("the encoding failed");
      break;
    }
    RemoveFile(mp3);
    state.ResumeTiming();
  }
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}

void EncodedAfterTheRecording(benchmark::State& state) {
  encodingAfterEnter(state, [](benchmark::State&, double& cpuBefore) {
    cpuBefore = cpuSeconds(RUSAGE_SELF);
    const std::string mp3 = MakeTempName("MP3");
    return Mp3Encode(setting().wav, mp3, 56) == Mp3Ok ? mp3 : std::string();
  });
}

void EncodedDuringTheRecording(benchmark::State& state) {
  encodingAfterEnter(state, [](benchmark::State& state, double& cpuBefore) {
    const Setting& s = setting();
    const std::size_t total = s.samples.size() * 2;
    const std::size_t lastRing = total - RingBuffers * BufferBytes;
    state.PauseTiming();
    const std::string mp3 = MakeTempName("MP3");
    Mp3LiveBegin(mp3, Rate, 1, 56);  // a failed begin is answered by the end
    for (std::size_t offset = 0; offset < lastRing; offset += BufferBytes) {
      Mp3LiveAdd(recordingBytes(s, offset), std::min(BufferBytes, lastRing - offset));
    }
    state.ResumeTiming();
    cpuBefore = cpuSeconds(RUSAGE_SELF);
    for (std::size_t offset = lastRing; offset < total; offset += BufferBytes) {
      Mp3LiveAdd(recordingBytes(s, offset), std::min(BufferBytes, total - offset));
    }
    return Mp3LiveEnd() == Mp3Ok ? mp3 : std::string();
  });
}

void SendSpokenMessage(benchmark::State& state) {
  Setting& s = setting();
  const std::string mp3 = (s.home / "spoken.mp3").string();
  if (s.problem.empty() && !fs::exists(mp3) && Mp3Encode(s.wav, mp3, 56) != Mp3Ok) s.problem = "the encoding failed";
  if (!s.problem.empty()) {
    state.SkipWithError(s.problem.c_str());
    return;
  }
  for (auto _ : state) {
    if (!sendSpoken(s, mp3)) {
      state.SkipWithError("the message was not sent");
      break;
    }
  }
}

void LameCommandLine(benchmark::State& state) {
  const Setting& s = setting();
  const std::string mp3 = (s.home / "lame.mp3").string();
  const std::string command =
      "lame --quiet -b 56 --cbr -m m -q 2 -c -t --noreplaygain '" + s.wav + "' '" + mp3 + "'";
  const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the lame command line failed (is the lame package installed?)");
      break;
    }
  }
  state.counters["cpu_s"] = (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / static_cast<double>(state.iterations());
}

void OneRecordingBuffer(benchmark::State& state) {
  const Setting& s = setting();
  if (!s.problem.empty() || Mp3LiveBegin(MakeTempName("MP3"), Rate, 1, 56) != Mp3Ok) {
    state.SkipWithError("no encoder");
    return;
  }
  std::size_t offset = 0;
  for (auto _ : state) {
    Mp3LiveAdd(recordingBytes(s, offset), BufferBytes);
    offset = (offset + BufferBytes) % (s.samples.size() * 2 - BufferBytes);
  }
  Mp3LiveEnd();
}

}  // namespace

// Google Benchmark chooses the iterations; ask for repetitions and their spread with
// --benchmark_repetitions=9, and run with --benchmark_enable_random_interleaving=true so that
// every side sees the same load of a shared machine.
BENCHMARK(EncodedAfterTheRecording)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodedDuringTheRecording)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LameCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OneRecordingBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(SendSpokenMessage)->Unit(benchmark::kMillisecond)->UseRealTime();
