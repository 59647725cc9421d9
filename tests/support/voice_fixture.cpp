#include "support/voice_fixture.h"

#include <fstream>
#include <iterator>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "platform/audio_out.h"
#include "speech/speech.h"
#include "tradutor/diphone.h"
#include "tradutor/diphone_settings.h"

std::vector<std::string> VoiceTestKeys() {
  std::vector<std::string> keys = {
      "_zero",    "_um",      "_uma",     "_dois",    "_duas",    "_tres",    "_quatro",  "_cinco",
      "_seis",    "_sete",    "_oito",    "_nove",    "_dez",     "_doze",    "_dezeset", "_dezesse",
      "_vinte",   "_trinta",  "_quatroc", "_cinquen", "_cem",     "_cento",   "_mil",     "_e",
      "_hora",    "_horas",   "_minuto",  "_minutos", "_primeir", "_de",      "_Domingo", "_Quarta",
      "_Dezembr", "_Marco",   "_MENOS",   "_FON9",    "_unknown", "_SEMBAT",  "dtmf_1",   "dtmf_X",
      "dtmf_#"};
  // Digits, letters and the signs the tests speak.
  for (int code : {33, 37, 40, 41, 42, 44, 45, 46, 47, 58, 63, 64, 87, 119, 97, 98})
    keys.push_back("_" + std::to_string(code));
  for (int code = 48; code <= 57; ++code) keys.push_back("_" + std::to_string(code));
  return keys;
}

void VoiceTest::SetUp() {
  FlowTest::SetUp();
  home = Home();
  for (const char* sub : {"root", "config", "system"}) std::filesystem::create_directories(home / sub);
  previousFolder = std::filesystem::current_path();
  std::filesystem::current_path(home);
  AudioOutUseInstant(true);
  SuiteIniWrite("TRADUTOR", "DIRLETRAS", "c:\\kalimu\\som\\letras");
  letters = std::make_unique<TestRecordings>(lettersFolder(), VoiceTestKeys());
  // A voice that cannot start would make SpeechInit wait for Enter: say why instead.
  ASSERT_EQ(DiphoneInit(), 0) << "the diphone voice cannot start (is the voice pack built?)";
  DiphoneClose();
  SpeechInit(3, "");
  AudioOutRecordStart();
  SpeechTraceStart();
}

void VoiceTest::TearDown() {
  FlushKeys();
  SpeechTraceStop();
  SpeechDone();
  WaveFinish();
  AudioOutRecordStop();
  std::filesystem::current_path(previousFolder);
  FlowTest::TearDown();
}

void VoiceTest::writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string VoiceTest::readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string VoiceTest::lettersFolder() const { return (home / "root/kalimu/som/letras").string(); }

std::vector<std::string> VoiceTest::spoken() {
  std::vector<std::string> entries;
  for (const std::string& entry : SpeechTrace()) {
    if (entry.starts_with("text ")) continue;
    entries.push_back(entry.starts_with("sound ") ? entry.substr(6) : entry);
  }
  return entries;
}
