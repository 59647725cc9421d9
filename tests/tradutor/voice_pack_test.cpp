// The recordings of the built voice pack: every name the program plays exists, as a canonical
// 11025 Hz 8-bit mono WAV file, with a fast version; every catalogue text has its prompt; the
// recordings are as loud as the units; the telephone tones carry their two keypad frequencies.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "shell/message_texts.h"
#include "voice_files.h"

namespace {

const std::string letters = InstalledDataRoot() + "/kalimu/som/letras/";
const std::string prompts = InstalledDataRoot() + "/kalimu/som/folimo/";

// A file that can't be opened gives an empty vector, the same as an empty file; canonicalSamples
// reports both as "missing or empty".
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a little-endian number of up to four bytes: 0x11 0x2B gives 0x2B11 = 11025. The index
// isn't checked, so callers compare the size first.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t(b[at + i]) << (8 * i);
  return v;
}

// Empty when the file is not a canonical 11025 Hz 8-bit mono WAV file; else its samples.
std::vector<std::uint8_t> canonicalSamples(const std::string& path, std::string& problem) {
  const std::vector<std::uint8_t> b = readFile(path);
  // A file holding just the 44 header bytes is refused too, so an empty result means failure and
  // leaves the reason in problem.
  if (b.size() <= 44) return problem = "missing or empty", std::vector<std::uint8_t>{};
  // One channel of one byte per sample makes the byte rate equal the sample rate, 11025. Both size
  // fields must agree with the real file length, so a chunk or padding byte after the samples is
  // refused.
  const bool ok = std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVEfmt ", 8) == 0 &&
                  le(b, 16, 4) == 16 && le(b, 20, 2) == 1 && le(b, 22, 2) == 1 && le(b, 24, 4) == 11025 &&
                  le(b, 28, 4) == 11025 && le(b, 34, 2) == 8 && std::memcmp(b.data() + 36, "data", 4) == 0 &&
                  le(b, 40, 4) == b.size() - 44 && le(b, 4, 4) == b.size() - 8;
  if (!ok) return problem = "not canonical", std::vector<std::uint8_t>{};
  return {b.begin() + 44, b.end()};
}

// dB of full scale: the RMS of the loudest 20 ms.
double loudestLevelDb(const std::vector<std::uint8_t>& samples) {
  // Integer division gives 220 samples, and the window moves on by 55, so a loud stretch is caught
  // wherever it starts. A recording shorter than one window keeps the starting floor of 1e-12,
  // which comes out as -120 dB.
  constexpr std::size_t Window = 11025 / 50;
  double loudest = 1e-12;
  for (std::size_t at = 0; at + Window <= samples.size(); at += Window / 4) {
    double sum = 0;
    // Eight-bit WAV samples are unsigned with silence at 128, hence the subtraction. A steady
    // swing of 64 to either side gives 0.25 of full power, about -6 dB.
    for (std::size_t i = at; i < at + Window; ++i) sum += (samples[i] - 128.0) * (samples[i] - 128.0);
    loudest = std::max(loudest, sum / Window / (128.0 * 128.0));
  }
  return 10 * std::log10(loudest);
}

// Correlates the samples with a cosine and a sine, so the tone's starting phase doesn't matter. A
// sine of amplitude A at this frequency gives about A / 2, and one at a distant frequency nearly
// 0. The samples must not be empty, since their count is the divisor.
double toneLevel(const std::vector<std::uint8_t>& samples, double frequency) {
  double re = 0, im = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double phase = 2 * M_PI * frequency * static_cast<double>(i) / 11025;
    re += (samples[i] - 128.0) * std::cos(phase);
    im += (samples[i] - 128.0) * std::sin(phase);
  }
  return std::sqrt(re * re + im * im) / static_cast<double>(samples.size());
}

TEST(VoicePack, EveryPlayedRecordingExistsWithAFastVersion) {
  std::vector<std::string> names = {
      "_unknown", "_zero", "_MENOS", "_DEL", "_VELOC", "_FALACI", "_FALDLG", "_APFCPO", "_APICPO", "_CPOAPA",
      "_SEMBAT", "_SEMENER", "_BUSCAR", "_ACHEI", "_NAOACH", "_FON9", "_FON65", "_FON122", "_um", "_uma",
      "_dois", "_duas", "_quatorz", "_dezesse", "_dezeset", "_dezenov", "_quarent", "_cinquen", "_duzento",
      "_quatroc", "_milhao", "_milhoes", "_bilhao", "_bilhoes", "_trilhao", "_trilhoe", "_e", "_hora",
      "_horas", "_minuto", "_minutos", "_Domingo", "_Terca", "_Sabado", "_primeir", "_de", "_Feverei",
      "_Marco", "_Setembr", "_Novembr", "_Dezembr"};
  // Adds 218 names, the 224 codes from 32 to 255 less the six skipped ones; code 65 becomes "_65".
  for (int code = 32; code < 256; ++code)
    if (code != 127 && code != 129 && code != 141 && code != 143 && code != 144 && code != 157)
      names.push_back("_" + std::to_string(code));
  for (const std::string& name : names) {
    for (const std::string& folder : {letters, letters + "rapido/"}) {
      std::string problem;
      // An expectation rather than an assertion, so one run names every missing or malformed
      // recording.
      EXPECT_FALSE(canonicalSamples(folder + name + ".wav", problem).empty()) << folder << name << ": " << problem;
    }
  }
  std::string problem;
  // Both files have the same sample rate, so fewer samples mean a shorter recording. A missing
  // fast file would count as 0 and pass here, but the loop above has already reported it.
  EXPECT_LT(canonicalSamples(letters + "rapido/_NAOACH.wav", problem).size(),
            canonicalSamples(letters + "_NAOACH.wav", problem).size());
}

TEST(VoicePack, EveryCatalogueTextIsRecordedWholeInTheProgramsSoundFolder) {
  for (std::string_view key : MessageKeys()) {
    std::string problem;
    const std::vector<std::uint8_t> samples = canonicalSamples(prompts + std::string(key) + ".wav", problem);
    ASSERT_FALSE(samples.empty()) << key << ": " << problem;
    // Spoken, not a click.
    EXPECT_GE(samples.size(), 11025u / 4) << key;
  }
}

// Prompts, recorded words and units are heard one after the other: none may stand out as louder
// or quieter than the units' speech (the level of the loudest 20 ms, within 2 dB of the units'
// median).
TEST(VoicePack, RecordingsAreAsLoudAsTheUnitsBesideThem) {
  const std::vector<std::uint8_t> index = readFile(InstalledDataRoot() + "/kalimu/som/difones/DIFONES2.IND");
  const std::vector<std::uint8_t> data = readFile(InstalledDataRoot() + "/kalimu/som/difones/DIFONES2.DIF");
  std::vector<double> unitLevels;
  // Each index record takes 15 bytes, with the unit's sample count at byte 9 and its offset into
  // the data file at byte 11. An incomplete record at the end is ignored.
  for (std::size_t at = 0; at + 15 <= index.size(); at += 15) {
    const std::size_t samples = le(index, at + 9, 2), offset = le(index, at + 11, 4);
    // Units under 551 samples, a twentieth of a second, are left out of the median, and so are
    // records that point past the end of the data, which keeps the iterators in range.
    if (samples >= 11025 / 20 && offset + samples <= data.size())
      unitLevels.push_back(loudestLevelDb({data.begin() + offset, data.begin() + offset + samples}));
  }
  // Besides proving that the index was read, this keeps the median below from being taken of an
  // empty vector.
  ASSERT_GT(unitLevels.size(), 300u);
  // Only the middle element needs its sorted place; with an even count it is the upper of the two
  // middle ones.
  std::nth_element(unitLevels.begin(), unitLevels.begin() + unitLevels.size() / 2, unitLevels.end());
  const double unitLevel = unitLevels[unitLevels.size() / 2];
  EXPECT_GT(unitLevel, -20) << "the units are too quiet to be heard well";

  std::vector<std::string> recordings;
  for (std::string_view key : MessageKeys()) recordings.push_back(prompts + std::string(key) + ".wav");
  for (const char* name : {"_44", "_46", "_63", "_97", "_48", "_nove", "_duzento", "_Janeiro", "_FALACI"})
    recordings.push_back(letters + name + ".wav");
  for (const std::string& path : recordings) {
    std::string problem;
    const std::vector<std::uint8_t> samples = canonicalSamples(path, problem);
    ASSERT_FALSE(samples.empty()) << path << ": " << problem;
    EXPECT_NEAR(loudestLevelDb(samples), unitLevel, 2.0) << path;
  }
}

TEST(VoicePack, TelephoneTonesCarryTheirKeypadFrequencies) {
  const double rows[4] = {697, 770, 852, 941};
  const double columns[3] = {1209, 1336, 1477};
  // The keys are listed row by row, so k / 3 is the row and k % 3 the column: X has k = 9, which
  // gives 941 Hz and 1209 Hz.
  const char* keys = "123456789X0#";
  for (int k = 0; k < 12; ++k) {
    std::string problem;
    const auto samples = canonicalSamples(letters + "dtmf_" + keys[k] + ".wav", problem);
    ASSERT_FALSE(samples.empty()) << keys[k] << ": " << problem;
    for (int r = 0; r < 4; ++r) {
      const double level = toneLevel(samples, rows[r]);
      // A level above 15 needs an amplitude of about 30 out of 128, while the other frequencies
      // must stay below about 6, so a weak or mixed tone fails either way.
      if (r == k / 3) EXPECT_GT(level, 15) << keys[k] << " row " << rows[r];
      else EXPECT_LT(level, 3) << keys[k] << " row " << rows[r];
    }
    for (int c = 0; c < 3; ++c) {
      const double level = toneLevel(samples, columns[c]);
      if (c == k % 3) EXPECT_GT(level, 15) << keys[k] << " column " << columns[c];
      else EXPECT_LT(level, 3) << keys[k] << " column " << columns[c];
    }
  }
}

}  // namespace
