#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/window.h"
#include "platform/audio_out.h"
#include "platform/paths.h"
#include "shell/catalogue.h"
#include "shell/message_texts.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "support/flow.h"

namespace fs = std::filesystem;

namespace {

class CatalogueFlow : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    soundFolder = fs::path(Home()) / "sounds";
    fs::create_directories(soundFolder);
    AudioOutUseInstant(true);
    SpeechInit(0, soundFolder.string());
    SpeechTraceStart();
    ConsoleClearScreen();
  }
  void TearDown() override {
    SpeechTraceStop();
    SpeechDone();
    FlowTest::TearDown();
  }
  fs::path soundFolder;
};

TEST_F(CatalogueFlow, SayMessageWritesThenSpeaks) {
  SayMessage("FLOPCAO", 0);
  EXPECT_EQ(ConsoleWhereX(), 18);  // right after "Opção de folimo: ", for the echoed answer
  EXPECT_EQ(ConsoleWhereY(), 1);
  SayMessage("FLOK", 2);
  EXPECT_EQ(ScreenLine(1), "Op\xE7\xE3o de folimo: Ok");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 3);
  SayMessage("FLDESIST", -1);  // heard, not written
  SayMessage("flok", 1);
  EXPECT_EQ(ScreenLine(3), "--> Mensagem inv\xE1lida: flok");
  const std::vector<std::string> expected{"text Op\xE7\xE3o de folimo: ", "text Ok",
                                          "text Desistiu...",
                                          "text --> Mensagem inv\xE1lida: flok"};
  std::vector<std::string> texts;
  for (const std::string& entry : SpeechTrace()) {
    if (entry.starts_with("text ")) texts.push_back(entry);
  }
  EXPECT_EQ(texts, expected);
}

TEST_F(CatalogueFlow, ARecordingNamedAfterTheKeyIsPlayedInsteadOfTheVoice) {
  // A short, valid WAV file: 11025 Hz, 8-bit mono, 100 samples of silence.
  std::ofstream wav(soundFolder / "FLFIM.wav", std::ios::binary);
  const unsigned char header[44] = {'R', 'I', 'F', 'F', 136, 0, 0, 0, 'W', 'A', 'V', 'E',
                                    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                    0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,
                                    'd', 'a', 't', 'a', 100, 0, 0, 0};
  wav.write(reinterpret_cast<const char*>(header), sizeof header);
  wav << std::string(100, static_cast<char>(128));
  wav.close();
  SayMessage("FLFIM", 0);
  EXPECT_EQ(ScreenLine(1), "Fim do Folimo Kel");
  const std::vector<std::string> trace = SpeechTrace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "sound FLFIM"), trace.end());
  EXPECT_EQ(std::find(trace.begin(), trace.end(), "text Fim do Folimo Kel"), trace.end());
}

// The program's own sound folder, where the voice pack records every prompt.
class PromptRecordings : public CatalogueFlow {
 protected:
  void SetUp() override {
    CatalogueFlow::SetUp();
    SpeechInit(0, "c:\\kalimu\\som\\folimo");
    AudioOutRecordStart();
    SpeechTraceStart();
  }
  void TearDown() override {
    AudioOutRecordStop();
    CatalogueFlow::TearDown();
  }
};

TEST_F(PromptRecordings, EveryPromptPlaysItsRecordingAndNoPunctuationName) {
  for (std::string_view key : MessageKeys()) {
    SpeechTraceStart();
    SayMessage(key, -1);
    // The recording alone: no text for the voice, so no "dois pontos", "vírgula" or pause.
    EXPECT_EQ(SpeechTrace(), std::vector<std::string>{"sound " + std::string(key)});
  }
}

TEST_F(PromptRecordings, AUsersOwnRecordingOfAKeyComesFirst) {
  const std::string own = std::string(100, static_cast<char>(140));
  const fs::path path = NativePath("c:\\kalimu\\som\\folimo\\FLOK.wav");
  fs::create_directories(path.parent_path());
  std::ofstream wav(path, std::ios::binary);
  const unsigned char header[44] = {'R', 'I', 'F', 'F', 136, 0, 0, 0, 'W', 'A', 'V', 'E',
                                    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                    0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,
                                    'd', 'a', 't', 'a', 100, 0, 0, 0};
  wav.write(reinterpret_cast<const char*>(header), sizeof header);
  wav << own;
  wav.close();
  SayMessage("FLOK", -1);
  SayMessage("FLDESIST", -1);  // no copy of the user's: the installed recording
  const std::vector<AudioOutBlock> played = AudioOutPlayed();
  ASSERT_GE(played.size(), 2u);
  // The user's samples (the device's block ends in silence).
  const std::string first(played.front().bytes.begin(), played.front().bytes.end());
  EXPECT_EQ(first.substr(0, own.size() - 1), own.substr(1));
  EXPECT_NE(std::string(played.back().bytes.begin(), played.back().bytes.end()).substr(0, own.size() - 1),
            own.substr(1));
  EXPECT_EQ(SpeechTrace(), (std::vector<std::string>{"sound FLOK", "sound FLDESIST"}));
}

TEST_F(CatalogueFlow, ClearBelowCursorBlanksFromTheCursorRowDown) {
  for (int row = 1; row <= 25; ++row) {
    ConsoleGotoXY(1, row);
    ConsoleWrite(std::string(row == 25 ? 79 : 80, 'x'));
  }
  ConsoleGotoXY(37, 10);
  ClearBelowCursor();
  EXPECT_EQ(ConsoleWhereX(), 37);
  EXPECT_EQ(ConsoleWhereY(), 10);
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(ScreenRow(row), std::string(80, 'x')) << row;
  for (int row = 10; row <= 25; ++row) EXPECT_EQ(ScreenLine(row), "") << row;
}

TEST_F(CatalogueFlow, HeaderSpeaksTheUserOnlyWhenAsked) {
  AccountSettings().userName = "Jo\xE3o";
  ShowHeader(false);
  EXPECT_EQ(ScreenLine(1), "Folimo Kel - vers\xE3o 1.1");
  EXPECT_EQ(ScreenLine(3), "Usu\xE1rio atual: Jo\xE3o");
  EXPECT_EQ(ConsoleWhereY(), 5);
  for (const std::string& entry : SpeechTrace()) EXPECT_FALSE(entry.starts_with("text ")) << entry;
  ShowHeader(true);
  EXPECT_EQ(ConsoleWhereY(), 5);
  const std::vector<std::string> trace = SpeechTrace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "text Usu\xE1rio atual: "), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "text Jo\xE3o"), trace.end());
  AccountSettings().userName.clear();
}

}  // namespace
