// speech-dispatcher as the engine of kind 4, against a real daemon started for each test with a
// private configuration (espeak-ng module, sound to ALSA's null device) and a private socket.
// How fast the null device drains differs from machine to machine (on some a sentence is gone in
// a few milliseconds, begin and end reported together), so the tests follow the order of the
// service's reports, never a moment between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/speech_service.h"
#include "support/flow.h"
#include "tradutor/sapi4_speechd.h"
#include "tradutor/voice_order.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The accents are single bytes, \xe9 for é, as the engine takes its text. The text has to outlast
// the steps of the tests that interrupt it.
const char* const longText =
    "Esta mensagem \xe9 longa de prop\xf3sito, para que o servi\xe7o de fala ainda esteja "
    "falando quando o teste o interromper, e depois ainda continue por alguns segundos.";

// The service's reports on our messages, in the order they came.
std::mutex reportsLock;
std::vector<SpeechServiceEvent> reports;

void recordReport(std::size_t, SpeechServiceEvent event) {
  std::lock_guard lock(reportsLock);
  reports.push_back(event);
}

std::vector<SpeechServiceEvent> reportsSoFar() {
  std::lock_guard lock(reportsLock);
  return reports;
}

bool reported(SpeechServiceEvent event) {
  std::vector<SpeechServiceEvent> seen = reportsSoFar();
  return std::find(seen.begin(), seen.end(), event) != seen.end();
}

class Sapi4Test : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    {
      std::lock_guard lock(reportsLock);
      reports.clear();
    }
    Sapi4SetReportObserver(recordReport);
    // A socket path must be short: the scratch home is too deep for one.
    std::string pattern = (std::filesystem::temp_directory_path() / "folimo-speechd-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + folder + "/socket").c_str(), 1);
  }
  void TearDown() override {
    Sapi4Stop();
    Sapi4Finish();
    Sapi4SetReportObserver(nullptr);
    stopService();
    ::unsetenv("SPEECHD_ADDRESS");
    std::error_code ignored;  // the daemon may still be removing its own files
    std::filesystem::remove_all(folder, ignored);
    FlowTest::TearDown();
  }

  // The daemon, with the user's defaults set to rate 30 and pitch -20, playing on the ALSA
  // device named.
  void startService(const std::string& device = "null") {
    std::filesystem::create_directories(folder + "/modules");
    std::filesystem::copy_file("/etc/speech-dispatcher/modules/espeak-ng.conf",
                               folder + "/modules/espeak-ng.conf");
    std::ofstream(folder + "/speechd.conf")
        << "LogLevel 2\nLogDir \"" << folder << "\"\n"
        << "AudioOutputMethod \"alsa\"\nAudioALSADevice \"" << device << "\"\n"
        << "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\nDefaultModule espeak-ng\n"
        << "DefaultLanguage \"pt-BR\"\nDefaultRate 30\nDefaultPitch -20\n";
    daemon = ProcessStart("speech-dispatcher", {"-s", "-t", "0", "-C", folder, "-S", folder + "/socket",
                                                "-P", folder + "/pid"});
    ASSERT_GT(daemon, 0) << "speech-dispatcher cannot be started";
    Clock::time_point end = Clock::now() + 30s;
    while (!SpeechServiceOpen(nullptr, false)) {
      ASSERT_LT(Clock::now(), end) << "speech-dispatcher does not answer on " << folder;
      std::this_thread::sleep_for(100ms);
    }
    SpeechServiceClose();
  }
  void stopService(int signal = SIGTERM) {
    if (daemon > 0) ::kill(daemon, signal);
    daemon = 0;
  }
  static bool waitUntil(bool (*condition)(), std::chrono::seconds bound = 20s) {
    Clock::time_point end = Clock::now() + bound;
    while (!condition()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  static bool silent() { return !Sapi4Busy(false); }
  static bool begun() { return reported(SpeechServiceEvent::Begin); }

  std::string folder;
  int daemon = 0;
};

TEST_F(Sapi4Test, TextsGoOutTrimmedWithADigitReadAsANumber) {
  // Only a lone digit gets the full stop, after trimming: "  7\t" becomes "7." but "77" stays. A
  // control byte inside the text becomes a blank, and a long text is cut to 63999 bytes. The
  // literal with \x01 is split because the d of "dois" would otherwise be read as a hex digit.
  const struct {
    std::string given, sent;
  } cases[] = {
      {"7", "7."},        {"  7\t", "7."},      {"77", "77"},  {"a", "a"},     {"   ", ""},
      {"", ""},           {"um\x01" "dois\r\n", "um dois"},    {std::string(70000, 'x'), std::string(63999, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(Sapi4Text(c.given), c.sent) << c.given.substr(0, 20);
}

TEST_F(Sapi4Test, BeginAndEndReportsDriveBusyAndRateAndPitchZeroKeepTheUsersDefaults) {
  startService();
  ASSERT_TRUE(Sapi4Start(0, 0, 0, ""));
  EXPECT_EQ(SpeechServiceRate(), 30);
  EXPECT_EQ(SpeechServicePitch(), -20);
  Sapi4Speak("Ol\xe1, isto \xe9 um teste.");
  // Whenever the answers change, the report that changes them has come: waiting only until the
  // beginning, busy until the end, however close together the two arrive.
  Clock::time_point end = Clock::now() + 20s;
  for (;;) {
    const bool queued = Sapi4Busy(true);
    const bool busy = Sapi4Busy(false);
    if (!queued) {
      ASSERT_TRUE(reported(SpeechServiceEvent::Begin)) << "no longer waiting before the beginning";
    }
    if (!busy) {
      ASSERT_TRUE(reported(SpeechServiceEvent::End)) << "silent before the end";
      break;
    }
    ASSERT_LT(Clock::now(), end) << "the service never reported the end";
  }
  EXPECT_EQ(reportsSoFar(), (std::vector{SpeechServiceEvent::Begin, SpeechServiceEvent::End}));
  EXPECT_FALSE(Sapi4Busy(true));
  Sapi4Finish();

  ASSERT_TRUE(Sapi4Start(1, 300, 240, ""));
  EXPECT_EQ(SpeechServiceRate(), Sapi4ServiceRate(300));
  EXPECT_EQ(SpeechServicePitch(), 100);
}

TEST_F(Sapi4Test, StopCancelsOurSpeechOnlyAndBusyAnswersFalseAtOnce) {
  startService();
  // Another client of the service (a screen reader, say) speaking at the same priority while we
  // speak and stop: the service reports the end of its message, never a cancel.
  const std::string otherClient = std::string(std::getenv("TECORA_SOURCE_DIR")) +
                                  "/tests/tradutor/ssip_other_client.py 'Outro programa fala agora uma frase "
                                  "comprida, que n\xc3\xa3o pode ser interrompida por n\xc3\xb3s.'";
  std::future<std::string> other = std::async(std::launch::async, [&] {
    std::string ending;
    if (FILE* output = ::popen(otherClient.c_str(), "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, output) != nullptr) ending = line;
      ::pclose(output);
    }
    return ending;
  });
  ASSERT_TRUE(Sapi4Start(1, 0, 0, ""));
  Sapi4Speak(longText);
  Sapi4Speak("E outra.");
  Sapi4Stop();
  EXPECT_FALSE(Sapi4Busy(false));
  EXPECT_FALSE(Sapi4Busy(true));
  EXPECT_EQ(other.get(), "END\n") << "the other client's message was cut off";

  Sapi4Speak(longText);
  ASSERT_TRUE(waitUntil(begun));
  Sapi4Stop();
  EXPECT_FALSE(Sapi4Busy(false));
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(Sapi4Busy(false)) << "a late report of the cancelled message counts for nothing";
  Sapi4Speak("1");
  EXPECT_TRUE(waitUntil(silent));
}

// The list arrives while speech already goes on, so the voice can change only later. Number 3
// counts from 1 and means index 2 of the list with Portuguese voices first.
TEST_F(Sapi4Test, VoiceNumberThreeSelectsTheThirdVoiceOnceTheServiceHasListedThem) {
  startService();
  ASSERT_TRUE(Sapi4Start(3, 0, 0, ""));
  Sapi4Speak("A voz do portugu\xeas do Brasil fala enquanto a lista \xe9 feita.");
  // Independently of our code: the service's list as its own client prints it.
  std::string listing = folder + "/voices";
  ASSERT_EQ(std::system(("spd-say -L > '" + listing + "'").c_str()), 0);
  std::vector<EngineVoice> voices;
  std::ifstream in(listing);
  std::string line;
  std::getline(in, line);  // the column heads
  while (std::getline(in, line)) {
    // Right-aligned columns: name, language, variant, separated by runs of blanks.
    std::size_t variantAt = line.find_last_of(' ');
    // The line is taken apart from its right end because a voice name may contain blanks itself.
    // In "  Some Name   pt-BR   none" the last blank stands before none, the language ends at the
    // R and begins after the blank before it, and what remains is the name.
    std::size_t languageEnd = line.find_last_not_of(' ', variantAt);
    std::size_t languageAt = line.find_last_of(' ', languageEnd) + 1;
    std::size_t nameEnd = line.find_last_not_of(' ', languageAt - 1) + 1;
    std::size_t nameAt = line.find_first_not_of(' ');
    voices.push_back({line.substr(nameAt, nameEnd - nameAt), line.substr(languageAt, languageEnd + 1 - languageAt)});
  }
  // Only the list comes from outside; its order is made by the program's own function, so both
  // sides number the voices alike.
  voices = PortugueseFirst(voices);
  ASSERT_GE(voices.size(), 3u);
  // The name stays empty until the voice has been chosen from the list, which may take long with
  // many voices.
  ASSERT_TRUE(waitUntil([] { return !Sapi4VoiceName().empty(); }, 60s));
  EXPECT_EQ(Sapi4VoiceName(), voices[2].name);
  EXPECT_TRUE(IsBrazilianPortuguese(voices[2].language));
}

TEST_F(Sapi4Test, FinishIsAtOnceThoughTheServiceStopsAnsweringWhileItListsTheVoices) {
  startService();
  ASSERT_TRUE(Sapi4Start(3, 0, 0, ""));
  ::kill(daemon, SIGSTOP);
  Clock::time_point begun = Clock::now();
  Sapi4Finish();
  EXPECT_LT(Clock::now() - begun, 10s);
  ::kill(daemon, SIGCONT);
}

TEST_F(Sapi4Test, AFileNameFailsTheStart) {
  // The service is running, so the refusal can come only from the file name.
  startService();
  EXPECT_FALSE(Sapi4Start(1, 0, 0, "fala.wav"));
}

TEST_F(Sapi4Test, NoServiceFailsTheStartWithoutHanging) {
  // The library may try to start the service: the user's settings forbid it here.
  std::filesystem::create_directories(Home() + "/config/speech-dispatcher");
  std::ofstream(Home() + "/config/speech-dispatcher/speechd.conf") << "DisableAutoSpawn\n";
  // The private folder holds no socket, since startService was not called. The start must give up
  // within the bound, and a failed start must not count as busy.
  Clock::time_point begun = Clock::now();
  EXPECT_FALSE(Sapi4Start(1, 0, 0, ""));
  EXPECT_LT(Clock::now() - begun, 10s);
  EXPECT_FALSE(Sapi4Busy(false));
}

// Such a service takes texts and never reports the end of one: speaking through it, the program
// would wait for ever at every prompt and at its goodbye.
TEST_F(Sapi4Test, AServiceWhoseSoundCannotBeOpenedFailsTheStartInsteadOfNeverEndingAText) {
  startService("no-such-device");
  Clock::time_point begun = Clock::now();
  EXPECT_FALSE(Sapi4Start(1, 0, 0, ""));
  EXPECT_LT(Clock::now() - begun, 30s);
  EXPECT_FALSE(SpeechServiceConnected());
  EXPECT_FALSE(Sapi4Busy(false));
  stopService(SIGKILL);  // it no longer answers a request to end
}

TEST_F(Sapi4Test, AServiceThatDiesMidSentenceLeavesUsSilentWithoutHanging) {
  startService();
  ASSERT_TRUE(Sapi4Start(1, 0, 0, ""));
  Sapi4Speak(longText);
  ASSERT_TRUE(waitUntil(begun));
  stopService(SIGKILL);
  EXPECT_TRUE(waitUntil(silent, 5s)) << "busy never noticed that the service is gone";
  Clock::time_point begun = Clock::now();
  Sapi4Speak("Algu\xe9m a\xed?");
  EXPECT_FALSE(Sapi4Busy(false));
  Sapi4Stop();
  EXPECT_LT(Clock::now() - begun, 2s);
}

}  // namespace
