/*
 * Builds a synthetic diphone voice in memory and, for tests that need a file, writes it to disk.
 * TestVoice pairs each phoneme with each, itself included, and has half() generate both sides of a
 * pair; the samples and marks of all pairs are appended to two shared arrays, which each entry
 * points into by start and count. WriteTestVoice saves that database in a folder that must already
 * exist, such as one from TestFolder. The sounds are computed with a fixed noise seed, so the same
 * phonemes give the same voice on each run.
 */
#include "mbrola/test_voice.h"

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

constexpr int Period = DatabaseSampleRate / TestVoicePitch;

struct Resonances {
  double first, second;
};

Resonances resonancesOf(const std::string& name) { return name == "i" ? Resonances{300, 2300} : Resonances{700, 1200}; }

// One half of a diphone: its samples and marks (relative to the half).
void half(const std::string& name, std::vector<std::int16_t>& samples, std::vector<PitchMark>& marks,
          std::uint32_t offset) {
  if (name == "a" || name == "i") {
    const Resonances r = resonancesOf(name);
    for (int i = 0; i < TestVoiceHalf; ++i) {
      // Time restarts at each pulse, so all periods are identical and each begins at zero
      // amplitude, where its mark goes. At 800 samples to 50 ms a period is 160 samples, giving
      // marks at 0, 160, 320, 480 and 640.
      const double t = static_cast<double>(i % Period) / DatabaseSampleRate;
      const double v = std::exp(-t * 300) * (std::sin(2 * M_PI * r.first * t) + 0.5 * std::sin(2 * M_PI * r.second * t));
      // The two sines add up to at most 1.5, so the peak stays below 12000 and fits 16 bits.
      samples.push_back(static_cast<std::int16_t>(std::lround(v * 8000)));
      if (i % Period == 0) marks.push_back({offset + static_cast<std::uint32_t>(i), true});
    }
    return;
  }
  std::minstd_rand noise(7);
  for (int i = 0; i < TestVoiceHalf; ++i) {
    // The cast to int comes before the subtraction because the generator's type is unsigned;
    // results run from -3000 to 3000. Any name other than "s" gets zeros here.
    samples.push_back(name == "s" ? static_cast<std::int16_t>(static_cast<int>(noise() % 6001) - 3000) : 0);
    if (i % 80 == 40) marks.push_back({offset + static_cast<std::uint32_t>(i), false});
  }
}

}  // namespace

DiphoneDatabase TestVoice(const std::vector<std::string>& phonemes) {
  DiphoneDatabase database;
  database.carrierPitch = TestVoicePitch;
  for (const std::string& left : phonemes) {
    for (const std::string& right : phonemes) {
      DiphoneEntry entry{left, right};
      // Both starts are read before this pair is appended: the second pair begins at sample 1600.
      entry.firstSample = static_cast<std::uint32_t>(database.samples.size());
      entry.firstMark = static_cast<std::uint32_t>(database.marks.size());
      std::vector<std::int16_t> samples;
      std::vector<PitchMark> marks;
      half(left, samples, marks, 0);
      // The offset makes the right half's marks count from the start of the diphone, like the left
      // half's.
      half(right, samples, marks, TestVoiceHalf);
      entry.sampleCount = static_cast<std::uint32_t>(samples.size());
      entry.boundary = TestVoiceHalf;
      entry.end = entry.sampleCount;
      entry.markCount = static_cast<std::uint32_t>(marks.size());
      database.samples.insert(database.samples.end(), samples.begin(), samples.end());
      database.marks.insert(database.marks.end(), marks.begin(), marks.end());
      database.diphones.push_back(entry);
    }
  }
  DatabaseIndex(database);
  return database;
}

std::filesystem::path TestFolder(const std::string& name) {
  const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
  std::filesystem::path folder = scratch ? scratch : std::filesystem::temp_directory_path();
  folder /= "mbrola-" + name + "-" + std::to_string(std::random_device{}());
  std::filesystem::create_directories(folder);
  return folder;
}

std::string WriteTestVoice(const std::filesystem::path& folder, const std::vector<std::string>& phonemes) {
  DiphoneDatabase database = TestVoice(phonemes);
  const std::string path = (folder / "voice.db").string();
  // A helper that returns a path cannot use ASSERT, so a failed write ends the whole test program.
  if (!DatabaseWrite(path, database)) std::abort();
  return path;
}
