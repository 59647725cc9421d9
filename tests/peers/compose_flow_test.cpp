// The compose flows behind T and R, driven by keys, against the real SMTP server: the destination,
// the recording (the microphone is SDL's disk capture driver reading a known signal in real
// time), the listen-back, the note in the paragraph editor, the sending and what arrives.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "audio/mp3.h"
#include "audio/record.h"
#include "peer_support.h"
#include "platform/audio_out.h"
#include "shell/catalogue.h"
#include "shell/compose_spoken.h"
#include "shell/compose_text.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "support/sound_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int Rate = 22050;
constexpr std::size_t EncoderDelaySamples = 1105, FrameSamples = 576;
constexpr fs::perms OwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

// A 440 Hz tone, 16-bit mono little-endian, as the microphone gives it.
std::vector<std::uint8_t> tone(std::chrono::milliseconds length) {
  std::vector<std::uint8_t> bytes;
  const auto count = static_cast<std::size_t>(Rate * length.count() / 1000);
  for (std::size_t i = 0; i < count; ++i) {
    const auto sample = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / Rate));
    bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
  }
  return bytes;
}

// What an independent reader (Python's email package) finds in a delivered message.
struct Delivered {
  std::string text;        // the text part, decoded, without CR (and without a final line end)
  std::string attachment;  // the attachment's bytes; empty when there is none
  std::string headers;
};

class ComposeFlowTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    microphone = (home / "microphone.raw").string();
    WriteTestFile(microphone, tone(10s));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", microphone.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (home / "speaker.raw").c_str(), 1);
    AudioOutUseInstant(true);
    SpeechInit(0, (home / "sounds").string());
    SpeechTraceStart();
    ASSERT_TRUE(Mp3EncoderLoad());
    ASSERT_TRUE(server.start("smtp_peer.py", {"--dir", (home / "delivered").string()},
                             home / "smtp.port"));
    AccountSettings().smtpPort = server.port();
  }
  void TearDown() override {
    for (std::thread& thread : later) thread.join();
    RecordStop();
    SpeechTraceStop();
    SpeechDone();
    Mp3EncoderFinish();
    PeerTest::TearDown();
  }

  // A key pressed after a while from another thread: while the flow records or plays it only
  // looks at the keyboard, so the keys handed over on a key read cannot reach it there.
  void pressLater(std::chrono::milliseconds delay, SDL_Keycode key) {
    later.emplace_back([=] {
      std::this_thread::sleep_for(delay);
      PressKey(key);
    });
  }
  static std::function<void()> press(SDL_Keycode key) {
    return [=] { PressKey(key); };
  }
  static std::function<void()> type(std::string text) {
    return [=] { TypeText(text); };
  }
  static std::function<void()> typeLine(std::string text) {
    return [=] {
      TypeText(text);
      PressKey(SDLK_RETURN);
    };
  }
  // Enter starts the recording; endKey ends it after the length.
  std::function<void()> recordFor(std::chrono::milliseconds length, SDL_Keycode endKey = SDLK_RETURN) {
    return [=, this] {
      PressKey(SDLK_RETURN);
      pressLater(length, endKey);
    };
  }
  // The answer to the listen question, after noting how many samples the recording holds. The
  // MP3, encoded along with the recording, is already there beside it.
  std::function<void()> listenAnswer(std::string answer) {
    return [=, this] {
      std::set<std::string> kinds;
      for (const fs::path& file : temporaryFiles()) {
        kinds.insert(file.extension().string());
        if (file.extension() == ".WAV") recordedSamples = (fs::file_size(file) - 44) / 2;
        EXPECT_EQ(permissions(file), OwnerReadWrite) << file;
      }
      EXPECT_EQ(kinds, (std::set<std::string>{".MP3", ".WAV"}));
      EXPECT_EQ(permissions(TemporaryFolder()), fs::perms::owner_all);
      TypeText(answer);
    };
  }

  void run(std::vector<std::function<void()>> keys, const std::function<void()>& flow) {
    KeysOnDemand(std::move(keys));
    EXPECT_EQ(RunFlow(flow, 60), FlowReturned);
  }
  static void composeText() { ComposeText(""); }
  static void composeSpoken() { ComposeSpoken(""); }

  std::vector<fs::path> temporaryFiles() const {
    const std::vector<std::string> names = TemporaryFiles();
    return {names.begin(), names.end()};
  }
  std::vector<Delivered> delivered() const {
    std::vector<fs::path> messages;
    if (fs::exists(home / "delivered")) {
      for (const auto& entry : fs::directory_iterator(home / "delivered")) {
        if (entry.path().extension() == ".eml") messages.push_back(entry.path());
      }
    }
    std::sort(messages.begin(), messages.end());
    std::vector<Delivered> parsed;
    for (const fs::path& message : messages) {
      const fs::path folder = home / ("parsed-" + message.stem().string());
      EXPECT_EQ(RunPeerScript("parse_message.py", {message.string(), folder.string()}), 0);
      Delivered one{readFile(folder / "text"), fs::exists(folder / "attachment") ? readFile(folder / "attachment") : "",
                    readFile(folder / "headers")};
      std::erase(one.text, '\r');
      parsed.push_back(one);
    }
    return parsed;
  }
  // The samples an independent decoder (sox) hears in an MP3.
  std::size_t decodedSamples(const std::string& mp3) const {
    const fs::path in = home / "heard.mp3", out = home / "heard.raw";
    writeFile(in, mp3);
    const std::string command = "sox -q '" + in.string() + "' -t raw -e signed -b 16 -c 1 -r 22050 '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return fs::exists(out) ? fs::file_size(out) / 2 : 0;
  }
  static long timesSaid(std::string_view key) {
    const std::vector<std::string> trace = SpeechTrace();
    return std::count(trace.begin(), trace.end(), "text " + MessageText(key));
  }
  static fs::perms permissions(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }
  static std::string title() {
    return "Folimo de Jo\xE3o em ";
  }

  std::string microphone;
  PeerProcess server;
  std::vector<std::thread> later;
  std::size_t recordedSamples = 0;
};

TEST_F(ComposeFlowTest, TypedMessageIsSentWithItsNoteAndKeptAsSent) {
  run({typeLine("maria@example.test"), typeLine("Primeira linha da nota"), type("Segunda linha"),
       press(SDLK_ESCAPE), type("s"), type("s")},
      composeText);
  EXPECT_EQ(timesSaid("FLENVIAD"), 1);
  const std::vector<Delivered> messages = delivered();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.starts_with(title())) << messages[0].text;
  EXPECT_TRUE(messages[0].text.ends_with("\nPrimeira linha da nota\nSegunda linha")) << messages[0].text;
  EXPECT_TRUE(messages[0].attachment.empty());
  const std::vector<std::string> files = messageFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].starts_with("maria@example.test em ") && files[0].ends_with(".ENV")) << files[0];
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_EQ(permissions(messageFolder() / files[0]), OwnerReadWrite) << "the message is not the user's alone";
}

TEST_F(ComposeFlowTest, MessageNotConfirmedLeavesNoTemporaryFile) {
  const struct {
    const char* flow;
    std::vector<std::function<void()>> keys;
    void (*compose)();
  } cases[] = {
      {"typed", {typeLine("maria@example.test"), type("Nota"), press(SDLK_ESCAPE), type("s"), type("n")},
       composeText},
      {"spoken", {typeLine("maria@example.test"), recordFor(800ms), type("n"), type("s"), type("Nota"),
                  press(SDLK_ESCAPE), type("s"), type("n")}, composeSpoken},
  };
  for (const auto& c : cases) {
    SpeechTraceStart();
    run(c.keys, c.compose);
    EXPECT_EQ(timesSaid("FLDESIST"), 1) << c.flow;
    EXPECT_TRUE(temporaryFiles().empty()) << c.flow << ": the note or the sound was left behind";
  }
  EXPECT_TRUE(delivered().empty());
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(ComposeFlowTest, TemporaryFolderPlantedAsALinkIsRefusedAndNothingIsWrittenThroughIt) {
  const fs::path elsewhere = home / "elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all);
  fs::create_directory_symlink(elsewhere, TemporaryFolder());
  run({typeLine("maria@example.test")}, composeText);
  EXPECT_EQ(timesSaid("FLERRGRV"), 1);
  EXPECT_EQ(timesSaid("FLCNFENV"), 0);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(delivered().empty());
}

TEST_F(ComposeFlowTest, DiskFullWhileWritingThePendingFileSendsNothingAndSaysSo) {
  // Files may grow to 400 bytes: the note fits, the pending message does not.
  signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit small = previous;
  small.rlim_cur = 400;
  run({typeLine("maria@example.test"), type("Nota"), [&] {
         setrlimit(RLIMIT_FSIZE, &small);
         PressKey(SDLK_ESCAPE);
       },
       type("s"), type("s")},
      composeText);
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(timesSaid("FLERRGRV"), 1);
  EXPECT_EQ(timesSaid("FLNENVIA"), 1);
  EXPECT_TRUE(delivered().empty());
  EXPECT_TRUE(messageFiles().empty()) << "a half message was left to be retried";
}

TEST_F(ComposeFlowTest, SpokenMessageWithANoteArrivesAsAnMp3OfTheRecordingsLength) {
  run({typeLine("Maria <maria@example.test>"), recordFor(1500ms), listenAnswer("s"), type("s"),
       type("Ouve isto"), press(SDLK_ESCAPE), type("s"), type("s")},
      composeSpoken);
  EXPECT_EQ(timesSaid("FLENVIAD"), 1);
  const std::vector<Delivered> messages = delivered();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.ends_with("\nOuve isto")) << messages[0].text;
  EXPECT_NE(messages[0].headers.find("attachment_name=folimo.mp3"), std::string::npos);
  // About 1.5 s were recorded; the decoder hears them, plus the encoder's delay, within a frame.
  EXPECT_GT(recordedSamples, static_cast<std::size_t>(Rate));
  EXPECT_NEAR(static_cast<double>(decodedSamples(messages[0].attachment)),
              static_cast<double>(recordedSamples + EncoderDelaySamples), FrameSamples);
  const std::vector<std::string> files = messageFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].starts_with("Maria em ") && files[0].ends_with(".ENV")) << files[0];
  EXPECT_TRUE(temporaryFiles().empty()) << "the recording, the MP3 or the note was left behind";
}

TEST_F(ComposeFlowTest, EscDuringTheRecordingOnlyEndsItAndNSendsTheSoundWithoutANote) {
  run({typeLine("maria@example.test"), recordFor(800ms, SDLK_ESCAPE), listenAnswer("n"), type("n"),
       type("s")},
      composeSpoken);
  EXPECT_EQ(timesSaid("FLGRVCAN"), 0);
  EXPECT_EQ(timesSaid("FLENVIAD"), 1);
  const std::vector<Delivered> messages = delivered();
  ASSERT_EQ(messages.size(), 1u);
  // The text part is the title line alone (the line break before the boundary belongs to it).
  EXPECT_TRUE(messages[0].text.starts_with(title()));
  EXPECT_EQ(messages[0].text.find('\n'), std::string::npos) << messages[0].text;
  EXPECT_GT(messages[0].attachment.size(), 0u);
}

TEST_F(ComposeFlowTest, EscBeforeTheRecordingOrAtTheListenQuestionSendsNothing) {
  const struct {
    const char* when;
    std::vector<std::function<void()>> keys;
    const char* said;
  } cases[] = {
      {"before the recording", {typeLine("maria@example.test"), press(SDLK_ESCAPE)}, "FLDESIST"},
      {"at the listen question",
       {typeLine("maria@example.test"), recordFor(500ms), [] { PressKey(SDLK_ESCAPE); }},
       "FLGRVCAN"},
  };
  for (const auto& c : cases) {
    SpeechTraceStart();
    run(c.keys, composeSpoken);
    EXPECT_EQ(timesSaid(c.said), 1) << c.when;
    EXPECT_EQ(timesSaid("FLCNFENV"), 0) << c.when;
    EXPECT_TRUE(temporaryFiles().empty()) << c.when << ": the recording was left behind";
  }
  EXPECT_TRUE(delivered().empty());
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(ComposeFlowTest, RecordingDeviceThatCannotOpenIsReportedAndNothingIsSent) {
  setenv("SDL_DISKAUDIOFILEIN", (home / "no microphone.raw").c_str(), 1);
  run({typeLine("maria@example.test"), press(SDLK_RETURN)}, composeSpoken);
  EXPECT_EQ(timesSaid("FLPROBLM"), 1);
  EXPECT_EQ(timesSaid("FLESCUTA"), 0);
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_TRUE(delivered().empty());
}

TEST_F(ComposeFlowTest, EncoderMissingIsToldAfterTheListenQuestionAndLeavesNoFile) {
  Mp3EncoderFinish();  // as when the library was missing at start-up
  run({typeLine("maria@example.test"), recordFor(500ms), type("n")}, composeSpoken);
  const std::vector<std::string> trace = SpeechTrace();
  const auto problem = std::find(trace.begin(), trace.end(), "text " + MessageText("FLPRBMP3"));
  ASSERT_NE(problem, trace.end());
  EXPECT_NE(std::find(problem, trace.end(), "text 5"), trace.end());
  EXPECT_EQ(timesSaid("FLAGRTXT"), 0);
  // Nothing would ever find the recording again: it goes with the broken MP3.
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_TRUE(delivered().empty());
}

TEST_F(ComposeFlowTest, RecordingShorterThanOneFrameIsNotSent) {
  // The microphone's first block comes only after two seconds: Enter at once records nothing.
  setenv("SDL_DISKAUDIODELAY", "2000", 1);
  run({typeLine("maria@example.test"), recordFor(0ms)}, composeSpoken);
  EXPECT_EQ(timesSaid("FLGRVCUR"), 1);
  EXPECT_EQ(timesSaid("FLESCUTA"), 0);
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_TRUE(delivered().empty());
}

TEST_F(ComposeFlowTest, EscDuringPlaybackCancelsAndDeletesTheRecording) {
  // Sound plays in real time through the disk driver here, so playback lasts as long as the
  // recording.
  AudioOutUseInstant(false);
  run({typeLine("maria@example.test"), recordFor(1500ms), [this] {
         TypeText("s");
         pressLater(400ms, SDLK_ESCAPE);
       }},
      composeSpoken);
  EXPECT_EQ(timesSaid("FLGRVCAN"), 1);
  EXPECT_EQ(timesSaid("FLAGRTXT"), 0);
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_TRUE(delivered().empty());
}

}  // namespace
