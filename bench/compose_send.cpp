// A ten-minute spoken message from the Enter that ends the recording to "Folimo enviado.": the
// recording (22050 Hz, 16-bit mono) encoded to MP3 at 56 kbit/s, the pending file written with
// the base64 attachment, the message sent to the loopback SMTP server of the mail tests (aiosmtpd,
// started here) and marked sent. The questions between those steps wait for the user and are
// not counted. Counters: "encode_s" and "send_s", wall seconds of the two parts.
#include <benchmark/benchmark.h>

#include <signal.h>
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
#include "platform/wav.h"
#include "store/message_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Rate = 22050;
constexpr int Seconds = 600;

// The scratch home, the recording and the loopback server, made once.
struct Setting {
  fs::path home = fs::temp_directory_path() / ("tecora-bench-send-" + std::to_string(::getpid()));
  std::string wav = (home / "recording.wav").string();
  Account account;
  pid_t server = -1;
  std::string problem;

  Setting() {
    fs::create_directories(home / "root" / "folimos");
    for (const char* name : {"TECORA_ROOT", "XDG_CONFIG_HOME", "TECORA_SYSDIR", "XDG_DATA_HOME", "TMPDIR"}) {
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
  void writeRecording() const {
    const std::size_t count = static_cast<std::size_t>(Rate) * Seconds;
    std::vector<std::int16_t> samples(count);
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

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void TenMinuteSpokenMessageFromEnterToSent(benchmark::State& state) {
  Setting& s = setting();
  if (!s.problem.empty()) {
    state.SkipWithError(s.problem.c_str());
    return;
  }
  double encoding = 0, sending = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string mp3 = MakeTempName("MP3");
    if (Mp3Encode(s.wav, mp3, 56) != Mp3Ok) {
      state.SkipWithError("Mp3Encode failed");
      break;
    }
    encoding += since(start);
    const auto sendStart = Clock::now();
    const std::string pending = ComposeMessageFile("", mp3, "maria@example.test", s.account);
    RemoveFile(mp3);
    if (pending.empty() || SendMessageFile(pending, s.account) != SmtpSendResult::Sent) {
      state.SkipWithError("the message was not sent");
      break;
    }
    RenameFile(pending, pending + ".ENV");
    sending += since(sendStart);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["encode_s"] = encoding / runs;
  state.counters["send_s"] = sending / runs;
}

}  // namespace

BENCHMARK(TenMinuteSpokenMessageFromEnterToSent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
