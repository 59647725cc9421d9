// The built voice pack against the whole word list and every catalogue text: every unit and recording that reading a
// word asks for is in the pack, so nothing falls back to the noise burst or is dropped.

#include <fstream>
#include <string>

#include "platform/paths.h"
#include "platform/text.h"
#include "shell/message_texts.h"
#include "tradutor/diphone.h"
#include "tradutor/transcription.h"
#include "voice_files.h"

namespace {

struct Tally {
  long words = 0;
  long units = 0;
  long faults = 0;
  std::string examples;

  void add(const std::string& text, const DiphoneReport& r) {
    ++words;
    units += r.units + r.letterFiles;
    const int bad = r.noiseBursts + r.droppedUnits + r.missingLetterFiles;
    if (bad == 0) return;
    faults += bad;
    if (faults <= 20) {
      examples += " " + text + ":";
      for (const std::string& f : r.faults) examples += " " + f;
    }
  }
};

class VoiceCoverage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installed data of the build tree, where the program itself finds the voice.
    const std::string share = InstalledDataRoot();
    ASSERT_EQ(DiphoneOpen(share + "/kalimu/som/letras", share + "/kalimu/som/difones"), 0)
        << "the voice pack is missing: build the voicepack_data target";
  }
  void TearDown() override { DiphoneClose(); }

  static DiphoneReport read(const std::string& text) {
    return DiphoneSynthesize(DiphoneTranscribe(text), false, [](const std::uint8_t*, std::size_t) { return true; });
  }
};

TEST_F(VoiceCoverage, EveryWordOfTheWordListHasAllItsUnits) {
  std::ifstream list("/usr/share/dict/brazilian", std::ios::binary);
  ASSERT_TRUE(list) << "the wbrazilian word list is missing";
  Tally tally;
  std::string word;
  while (std::getline(list, word)) {
    const std::string text = Cp1252FromUtf8(word);
    tally.add(text, read(text));
  }
  EXPECT_GT(tally.words, 250000);
  EXPECT_GT(tally.units, tally.words);
  EXPECT_EQ(tally.faults, 0) << Utf8FromCp1252(tally.examples);
}

TEST_F(VoiceCoverage, EveryCatalogueTextHasAllItsUnits) {
  Tally tally;
  for (std::string_view key : MessageKeys()) {
    const std::string text = MessageText(key);
    tally.add(std::string(key) + " " + text, read(text));
  }
  EXPECT_GT(tally.words, 50);
  EXPECT_EQ(tally.faults, 0) << Utf8FromCp1252(tally.examples);
}

TEST_F(VoiceCoverage, EveryCharacterTheFrontEndSpeaksHasARecording) {
  Tally tally;
  for (int code = 32; code < 256; ++code) {
    const std::string text(1, static_cast<char>(code));
    const DiphoneReport r = read(text);
    // The undefined Windows-1252 codes play "_unknown" at the front-end; here only the
    // characters that have a name must sound.
    if (code == 129 || code == 141 || code == 143 || code == 144 || code == 157 || code == 127) continue;
    tally.add(text, r);
  }
  EXPECT_EQ(tally.faults, 0) << Utf8FromCp1252(tally.examples);
}

}  // namespace
