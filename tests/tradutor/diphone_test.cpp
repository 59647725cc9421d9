/*
 * Drives the diphone synthesizer with small voices written to a scratch folder and reads back the
 * sound it hands to its callback. A made-up unit is filled with one sample value, so the output
 * shrinks to runs such as "4:100 11:100", which tell which unit sounded and for how many samples.
 * A test usually writes its files, opens the voice, sets the timing if it needs another, and then
 * synthesizes. The opened voice and the timing live outside the fixture, which therefore resets
 * both after a test. A second fixture checks how the voice folders are found through the settings.
 */
#include "tradutor/diphone.h"
#include "tradutor/diphone_settings.h"

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "voice_files.h"

namespace {

struct Unit {
  std::uint8_t value;  // every sample of the unit, so the output shows which unit sounded
  int samples;
};

// Low byte first: 11025, which is 0x2B11, gives the bytes 11 2B 00 00 when written in 4.
std::string le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// The format is 8-bit mono PCM, so one byte is one sample. The LIST chunk moves the samples to
// byte 56, so a reader has to step from chunk to chunk instead of assuming a 44-byte header.
// declaredSize is separate from the samples so that a test can declare more than the file holds.
std::string wavFile(const std::string& samples, std::uint32_t declaredSize) {
  return "RIFF" + le(36 + declaredSize, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(11025, 4) +
         le(11025, 4) + le(1, 2) + le(8, 2) + "LIST" + le(4, 4) + "INFO" + "data" + le(declaredSize, 4) + samples;
}

// A voice in a scratch folder: units by name (the map keeps the index order), letter files.
class Diphone : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TestScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    WriteTestFile(folder / "difones" / "regras.rgr", "(A)=a|\n");
    WriteTestFile(folder / "difones" / "portug.exc", "");
    std::filesystem::create_directories(folder / "letras");
    // With no cut and no minimum, a shortened unit in the output comes from the rules for joining
    // units. The 100 is the silence between groups, in samples.
    DiphoneSetTiming(0, 0, 100);
  }
  void TearDown() override {
    DiphoneClose();
    DiphoneSetTiming(400, 0, 100);
    std::filesystem::remove_all(folder);
  }
  // An index record takes 15 bytes: the name's length, the name padded with blanks to 8, the
  // sample count in 2 bytes and the offset into the data in 4. Names must fit in 8 characters and
  // counts in 65535. With $A and $K of 100 samples each, $K starts at 100 plus offsetShift.
  void writeVoice(const std::map<std::string, Unit>& units, std::uint32_t offsetShift = 0) {
    std::string index, data;
    for (const auto& [name, unit] : units) {
      std::string padded = name;
      padded.resize(8, ' ');
      index += static_cast<char>(name.size()) + padded + le(unit.samples, 2) + le(data.size() + offsetShift, 4);
      data += std::string(unit.samples, static_cast<char>(unit.value));
    }
    WriteTestFile(folder / "difones" / "DIFONES2.IND", index);
    WriteTestFile(folder / "difones" / "DIFONES2.DIF", data);
  }
  void letter(const std::string& name, const std::string& samples) {
    WriteTestFile(folder / "letras" / (name + ".wav"), wavFile(samples, samples.size()));
  }
  int open() { return DiphoneOpen((folder / "letras").string(), (folder / "difones").string()); }

  // Runs of equal samples, written "value:count", silence as "_:count".
  std::string spoken(std::string_view phonemes, DiphoneReport* report = nullptr) {
    images.clear();
    const DiphoneReport r = DiphoneSynthesize(phonemes, keep, [this](const std::uint8_t* image, std::size_t size) {
      images.emplace_back(image, image + size);
      return true;
    });
    if (report) *report = r;
    std::vector<std::uint8_t> samples;
    // Without their 44-byte headers the images form one row of samples, so a sound split over two
    // images still reads as one run.
    for (const auto& image : images) samples.insert(samples.end(), image.begin() + 44, image.end());
    std::string out;
    for (std::size_t i = 0; i < samples.size();) {
      std::size_t j = i;
      while (j < samples.size() && samples[j] == samples[i]) ++j;
      if (!out.empty()) out += ' ';
      // 128 is the zero level of unsigned 8-bit samples. A unit filled with that value could not
      // be told from a pause.
      out += (samples[i] == 128 ? std::string("_") : std::to_string(samples[i])) + ":" + std::to_string(j - i);
      i = j;
    }
    return out;
  }

  std::filesystem::path folder;
  std::vector<std::vector<std::uint8_t>> images;
  // Goes to DiphoneSynthesize as its second argument. When true, a punctuation mark plays its
  // recording instead of becoming a pause.
  bool keep = false;
};

TEST_F(Diphone, OpenReportsWhatIsMissing) {
  writeVoice({{"$A", {1, 10}}});
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(DiphoneOpen((folder / "nowhere").string(), (folder / "difones").string()), 1);
  std::filesystem::remove(folder / "difones" / "portug.exc");
  EXPECT_EQ(open(), 2);
  std::filesystem::remove(folder / "difones" / "regras.rgr");
  EXPECT_EQ(open(), 2);
  // The rules are gone by now too, yet the answer turns from 2 to 1: missing voice data is
  // reported ahead of missing rules.
  std::filesystem::remove(folder / "difones" / "DIFONES2.DIF");
  EXPECT_EQ(open(), 1);
  std::filesystem::remove(folder / "difones" / "DIFONES2.IND");
  EXPECT_EQ(open(), 1);
  DiphoneSetDatabaseName("");
  EXPECT_EQ(DiphoneDatabaseName(), "DIFONES2");
}

TEST_F(Diphone, GroupsSplitIntoUnits) {
  // With 100 samples in each unit a run length reads as a percentage: "8:60 3:100" is $PA
  // shortened to 0.6, then $AY whole.
  writeVoice({{"$A", {1, 100}},     {"$AWTIL", {2, 100}}, {"$AY", {3, 100}},  {"$K", {4, 100}},
              {"$KACIRC", {5, 100}}, {"$MA", {6, 100}},    {"$NHA", {7, 100}}, {"$PA", {8, 100}},
              {"$PACIRC", {9, 100}}, {"$R", {10, 100}},    {"$RA", {11, 100}}, {"$RR", {12, 100}},
              {"$S", {13, 100}},     {"$TCHA", {14, 100}}, {"$ZA", {15, 100}}, {"$KA", {16, 100}}});
  // Recordings are named by character code: 115 is the letter s, 45 the hyphen.
  letter("_115", std::string(50, char(40)));
  letter("_45", std::string(50, char(41)));
  ASSERT_EQ(open(), 0);
  struct Case {
    const char* phonemes;
    const char* expected;
  } cases[] = {
      {"[kra]", "4:100 11:100"},         // two consonants: the first alone
      {"[marr]", "6:100 12:100"},        // final rr
      {"[mar]", "6:100 10:100"},         // final consonant
      {"[pay]", "8:60 3:100"},           // vowel + semivowel: the rest shortened to 0.6
      {"[pa~w]", "9:60 2:100"},          // nasal diphthong
      {"[a~w]", "2:100"},                // three letters: vowel, semivowel, mark
      {"[as]", "1:70 13:100"},           // final s after a short group: 0.7
      {"[ /_s]", "40:50"},               // the letter s is a recording
      {"[nha]", "7:100"},                // nh, tch: one sound, never split
      {"[tcha]", "14:100"},
      {"[ka^za]", "5:100 15:100"},       // a mark ends a unit
      {"[ka za]", "16:100 15:100"},      // a blank ends a token
      {"[ka][za]", "16:100 _:100 15:100"},  // a group pause after every ] that is not last
      {"|", "41:50"},                    // the dash token sounds as the hyphen recording
  };
  for (const Case& c : cases) EXPECT_EQ(spoken(c.phonemes), c.expected) << c.phonemes;
}

TEST_F(Diphone, RecordedLettersAndPunctuationPauses) {
  writeVoice({{"$A", {1, 10}}});
  letter("_98", std::string(30, char(50)));
  letter("_44", std::string(20, char(51)));
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(spoken("[ /_b][ /_b]"), "50:30 _:100 50:30");
  // The comma gives 4000 samples of silence, and the pause between the two groups adds 100.
  EXPECT_EQ(spoken("[ /_,][ /_b]"), "_:4100 50:30");
  // Two group pauses take 200, which leaves 22000 for the three marks, about two seconds at 11025
  // samples a second.
  EXPECT_EQ(spoken("[ /_.][ /_;][ /_:]"), "_:22200");
  keep = true;
  EXPECT_EQ(spoken("[ /_,]"), "51:20");
  DiphoneReport report;
  EXPECT_EQ(spoken("[ /_x]", &report), "");
  EXPECT_EQ(report.missingLetterFiles, 1);
}

TEST_F(Diphone, CutAppliesOutsideTheStressedGroup) {
  writeVoice({{"$KA", {1, 300}}, {"$TA", {2, 1000}}});
  ASSERT_EQ(open(), 0);
  // The arguments are the cut, the minimum kept and the group pause, all in samples.
  DiphoneSetTiming(400, 0, 0);
  EXPECT_EQ(spoken("[ka]"), "");  // 300 − 400 keeps 0
  // The capital vowel marks the stressed group, which escapes the cut and keeps its 300 samples.
  EXPECT_EQ(spoken("[kA]"), "1:300");
  EXPECT_EQ(spoken("[kA ta]"), "1:300 2:600");  // mode 0 after the stressed group
  DiphoneSetTiming(400, 200, 0);
  EXPECT_EQ(spoken("[ka ta]"), "1:200 2:600");  // the minimum kept, never more than the unit
  DiphoneSetTiming(400, 500, 0);
  EXPECT_EQ(spoken("[ka]"), "1:300");
}

TEST_F(Diphone, MissingUnitsFallBackToShorterOnes) {
  writeVoice({{"$A", {1, 100}}, {"$ACIRC", {2, 100}}, {"$ECIRC", {3, 100}}, {"$KAZ", {4, 100}},
              {"$KW", {5, 100}}, {"$NN", {6, 100}}});
  ASSERT_EQ(open(), 0);
  DiphoneSetTiming(20, 0, 0);
  DiphoneReport report;
  EXPECT_EQ(spoken("[kaza]", &report), "4:72 1:100");  // (100 − 20) × 0.9, then the vowel
  EXPECT_EQ(report.fallbacks, 1);
  // $KW gets both the cut and the factor, (100 − 20) × 0.9 = 72, while $ECIRC gets the cut alone
  // and keeps 80.
  EXPECT_EQ(spoken("[kwe^]"), "5:72 3:80");
  // The nasal vowel without its own unit: the closed vowel uncut, then a short nasal murmur.
  EXPECT_EQ(spoken("[a~]", &report), "2:90 6:72");
  EXPECT_EQ(report.noiseBursts + report.droppedUnits, 0);
  // A lone z has no shorter unit to fall back to, so a burst of 300 samples sounds in its place,
  // at most 40 away from the silent level 128. A lone rr, further down, is left out without a
  // sound and named in the faults.
  spoken("[z]", &report);
  EXPECT_EQ(report.noiseBursts, 1);
  EXPECT_EQ(images.at(0).size(), 44u + 300u);
  for (std::size_t i = 44; i < images[0].size(); ++i) EXPECT_TRUE(images[0][i] >= 88 && images[0][i] <= 167);
  EXPECT_EQ(spoken("[rr]", &report), "");
  EXPECT_EQ(report.droppedUnits, 1);
  EXPECT_EQ(report.faults, std::vector<std::string>{"$RR"});
}

TEST_F(Diphone, LongTokensBreakAtTheirNextSlash) {
  std::set<std::string> units;
  // No voice is opened here: the names are worked out from the phonemes alone.
  DiphoneUnitsWanted("[ba/ba/ba/ba/ba/do]", false, units);
  EXPECT_EQ(units, (std::set<std::string>{"$A", "$DO"}));  // "bababababa" is too long a name
  units.clear();
  DiphoneUnitsWanted("[k/A/ z/a][ /_b]", false, units);
  EXPECT_EQ(units, (std::set<std::string>{"$KA", "$ZA", "_98"}));
}

TEST_F(Diphone, FullBufferIsPlayedAndLongSoundsArriveInPieces) {
  writeVoice({{"$KA", {1, 30000}}});
  letter("_98", std::string(70000, char(9)));
  ASSERT_EQ(open(), 0);
  // Three units of 30000 do not fit in one buffer, so two go out together as 60000 samples and the
  // third follows in a second image.
  EXPECT_EQ(spoken("[kA kA kA]"), "1:90000");
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].size(), 44u + 60000u);
  // The last 4 bytes of the 44-byte header hold the data size, which has to agree with the samples
  // that follow.
  std::uint32_t declared;
  std::memcpy(&declared, images[0].data() + 40, 4);
  EXPECT_EQ(declared, 60000u);
  EXPECT_EQ(std::string(images[0].begin(), images[0].begin() + 4), "RIFF");
  EXPECT_EQ(spoken("[ /_b]"), "9:70000");
  for (const auto& image : images) EXPECT_LT(image.size(), 64000u);
  int calls = 0;
  // Five units would need three images, so a count of one shows that nothing is sent after the
  // first false.
  DiphoneSynthesize("[kA kA kA kA kA]", false, [&calls](const std::uint8_t*, std::size_t) { return ++calls < 1; });
  EXPECT_EQ(calls, 1);  // a false answer (a key) ends the synthesis
}

TEST_F(Diphone, BrokenVoiceFilesReadNothingOutside) {
  // The data holds 200 bytes. $KA is said to start at 150, where 50 bytes are left, all of them
  // $TA's; $TA is said to start at 250, past the end.
  writeVoice({{"$KA", {1, 100}}, {"$TA", {2, 100}}}, 150);  // offsets point past the data
  // The header declares 5000 samples but 10 are there, and those 10 are what is played.
  WriteTestFile(folder / "letras" / "_98.wav", wavFile(std::string(10, char(7)), 5000));
  WriteTestFile(folder / "letras" / "_99.wav", "not a wave file at all");
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(spoken("[kA]"), "2:50");  // $KA reads the end of $TA's sound, $TA nothing
  EXPECT_EQ(spoken("[tA]"), "");
  EXPECT_EQ(spoken("[ /_b]"), "7:10");
  DiphoneReport report;
  EXPECT_EQ(spoken("[ /_c]", &report), "");
  EXPECT_EQ(report.missingLetterFiles, 1);
  // The fixed seed gives the same texts on each run. About a quarter of the characters are drawn
  // from the phoneme notation, so groups, marks and recordings keep turning up among arbitrary
  // bytes.
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    std::string text(1 + random() % 300, ' ');
    for (char& c : text) c = static_cast<char>(random() % 4 == 0 ? "[]/_ |^~kaAwy"[random() % 13] : random() % 256);
    DiphoneSynthesize(text, round % 2 == 0, [](const std::uint8_t* image, std::size_t size) {
      return size >= 44 && std::memcmp(image, "RIFF", 4) == 0;
    });
  }
  WriteTestFile(folder / "difones" / "DIFONES2.IND", std::string(29, '\xFF'));  // not a whole record
  // Opening does not judge the index: it succeeds, and the bad records show later as units that
  // are not found.
  ASSERT_EQ(open(), 0);
  spoken("[kA]", &report);
  EXPECT_EQ(report.units, 0);
  EXPECT_EQ(report.noiseBursts, 2);  // neither $K nor $A is there
}

}  // namespace

namespace {

// DiphoneInit takes its folders from the settings, in the program's notation, and falls back
// to the installed voice pack when the user's data root has none.
class DiphoneSettings : public ::testing::Test {
 protected:
  // The variables send the settings and the user's data root into the scratch folder. They have to
  // be set before DiphoneInit, which looks up both.
  void SetUp() override {
    home = TestScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home / "root");
    ::setenv("TECORA_ROOT", (home / "root").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("TECORA_SYSDIR", (home / "system").c_str(), 1);
  }
  void TearDown() override {
    DiphoneClose();
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
};

TEST_F(DiphoneSettings, InitReadsTheFoldersFromTheSettings) {
  WriteTestFile(home / "root" / "vozes" / "dif" / "DIFONES2.IND", "");
  WriteTestFile(home / "root" / "vozes" / "dif" / "DIFONES2.DIF", "");
  WriteTestFile(home / "root" / "vozes" / "dif" / "regras.rgr", "");
  WriteTestFile(home / "root" / "vozes" / "dif" / "portug.exc", "");
  std::filesystem::create_directories(home / "root" / "vozes" / "letras");
  WriteTestFile(home / "config" / "Tecora" / "Tecora.ini",
                "[TRADUTOR]\r\nDIRLETRAS=c:\\vozes\\letras\r\nDIRDIFONES=c:\\vozes\\dif\r\n");
  EXPECT_EQ(DiphoneInit(), 0);
  // The folder comes back in the notation of the settings, with a closing backslash added.
  EXPECT_EQ(DiphoneLettersFolder(), "c:\\vozes\\letras\\");
  // A configured folder that does not exist is reported as 1; the installed pack does not take its
  // place.
  WriteTestFile(home / "config" / "Tecora" / "Tecora.ini", "[TRADUTOR]\r\nDIRDIFONES=c:\\vozes\\nenhum\r\n");
  EXPECT_EQ(DiphoneInit(), 1);
}

TEST_F(DiphoneSettings, WithoutSettingsTheInstalledVoicePackIsUsed) {
  EXPECT_EQ(DiphoneInit(), 0);
  EXPECT_EQ(DiphoneLettersFolder(), "c:\\kalimu\\som\\letras\\");
  // Two units and no fallback show that $KA and $ZA came from a real voice, so this test needs the
  // voice pack to be built.
  const DiphoneReport report = DiphoneSynthesize("[k/A/ z/a]", false, [](const std::uint8_t*, std::size_t) { return true; });
  EXPECT_EQ(report.units, 2);
  EXPECT_EQ(report.fallbacks, 0);
}

}  // namespace
