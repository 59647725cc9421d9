/*
 * Drives the diphone library and carries its samples to the sound card or a WAV file. The state is
 * held in file-level variables, so there is one engine at a time: TtsOpen loads the library and
 * tables and settles the destination, TtsSynthesize turns text into score lines, and
 * TtsSynthesizeScore writes them one by one, with drain fetching the samples after each. Sound for
 * the card gathers in image until a piece is full; sound for a file is written directly. TtsClose
 * must end a run into a file, because the header written at the start states no data until then.
 */
#include "tradutor/portug/tts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "platform/paths.h"
#include "platform/scoped_switch.h"
#include "platform/wav.h"
#include "tradutor/portug/exceptions.h"
#include "tradutor/portug/latin1.h"
#include "tradutor/portug/mbrola_library.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/preprocess.h"
#include "tradutor/portug/prosody.h"
#include "tradutor/portug/rules.h"

namespace {

using portug::Latin1;

constexpr Latin1 DatabaseError = u8"Erro na base de dados de português";
constexpr Latin1 AbbreviationError = u8"Erro no arquivo de abreviaturas";
constexpr Latin1 ProsodyError = u8"Erro no arquivo de prosódia";
constexpr Latin1 OutputFileError = u8"Arquivo de saída não pode ser criado";

constexpr int SampleRate = 16000;
constexpr int ReadSamples = 64000;          // asked of the library at each read
constexpr std::size_t PieceBytes = 64000;   // sound handed to the playback at a time
constexpr std::size_t ShortestPiece = 256;  // bytes; shorter sound is padded with silence
constexpr std::size_t HeaderBytes = WavHeaderSize;
constexpr unsigned FinishStep = 500;        // ms between the questions of TtsFinish
constexpr int NoErrorBeforeUtterance = -63;
constexpr const char* DefaultDatabase = "c:\\kalimu\\doraltts\\br4";

// Configuration.
bool configured = false;
std::string databaseName, folder, baseName, databaseFile;

// Engine state.
bool open = false;
// Kept after the open because restartLibrary has to initialise the library with the same database.
std::string databasePath;
double durationFactor = 1.0, pitchFactor = 1.0;
std::string outputName;
bool toFile = false;
std::fstream output;
std::string lastError;
std::vector<short> readBuffer(ReadSamples);
// Room for the header and one read of the largest size. The samples start at HeaderBytes, so
// playCollected can put the header in front without moving them.
std::vector<std::uint8_t> image(HeaderBytes + 2 * ReadSamples);
std::size_t collected = 0;

// A missing entry and an empty one are treated alike: both give the fallback.
std::string setting(std::string_view key, std::string_view fallback) {
  const std::string value = SuiteIniRead("DORALTTS", key);
  return value.empty() ? std::string(fallback) : value;
}

std::string orDefault(std::string_view name, std::string_view fallback) {
  return name.empty() ? std::string(fallback) : std::string(name);
}

void playCollected() {
  MakeWavHeader(image.data(), static_cast<std::uint32_t>(collected), SampleRate, 1, 16);
  WavePlayBuffer(image.data(), HeaderBytes + collected);
  collected = 0;
}

// Takes every sample the library has ready to the file or the playback image.
bool drain() {
  bool written = true;
  for (;;) {
    const int samples = MbrolaRead(readBuffer.data(), ReadSamples);
    if (samples <= 0) return written;
    const std::size_t bytes = 2 * static_cast<std::size_t>(std::min(samples, ReadSamples));
    if (toFile) {
      output.write(reinterpret_cast<const char*>(readBuffer.data()), static_cast<std::streamsize>(bytes));
      if (!output) {
        // Without the clear, the stream would refuse the writes that follow; this way later
        // samples are still tried, and the failure is reported through written.
        output.clear();
        written = false;
      }
      continue;
    }
    // A piece goes to the playback as soon as this read would make it reach 64000 bytes.
    if (collected + bytes >= PieceBytes && collected > 0) playCollected();
    // This fits in image: either the sum stayed below 64000 bytes, or collected is 0 and one read
    // brings at most 128000. With 40000 collected and 30000 arriving, the 40000 are played and the
    // 30000 begin the next piece.
    std::memcpy(image.data() + HeaderBytes + collected, readBuffer.data(), bytes);
    collected += bytes;
  }
}

// After a failed line: the library is started again from nothing. False when it cannot be
// loaded again.
bool restartLibrary() {
  MbrolaClose();
  MbrolaUnload();
  if (!MbrolaLoad()) return false;
  MbrolaInit(databasePath);
  return true;
}

// The cast matters where char is signed: accented Windows-1252 letters would be negative there and
// pass for blanks. An empty text counts as blank.
bool blankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

void TtsReadConfiguration() {
  databaseName = setting("MBROLA_DB", "br4");
  databaseFile = SuiteIniRead("DORALTTS", "CAMINHO_DB");
  // The database file's folder: the file's name (three letters) taken off.
  const std::string databaseFolder = databaseFile.size() > 3 ? databaseFile.substr(0, databaseFile.size() - 3) : "";
  // Depends on databaseFile having been read above, since its folder is the fallback for "DIR".
  folder = setting("DIR", databaseFolder.empty() ? PortugDefaultFolder() : std::string_view(databaseFolder));
  // The separator lets TtsStart form paths by plain joining, as in folder + "portug" + ".nrl".
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  baseName = setting("BASE", "portug");
  configured = true;
}

void TtsSetOutputFile(std::string_view name) { outputName = name; }

void TtsSetFactors(double duration, double pitch) {
  durationFactor = duration;
  pitchFactor = pitch;
}

double TtsDurationFactor() { return durationFactor; }
double TtsPitchFactor() { return pitchFactor; }

bool TtsOpen(std::string_view database, std::string_view rulesFile, std::string_view exceptionsFile,
             std::string_view abbreviationsFile, std::string_view prosodyFile, std::string_view diphoneFile) {
  if (!configured) TtsReadConfiguration();
  if (!MbrolaLoad()) return false;
  const std::string rules = orDefault(rulesFile, "portug.nrl");
  const std::string exceptions = orDefault(exceptionsFile, "portug.exc");
  const std::string abbreviations = orDefault(abbreviationsFile, "portug.abr");
  const std::string prosody = orDefault(prosodyFile, "portug.pro");
  const std::string diphones = orDefault(diphoneFile, "portug.dfn");
  // "CAMINHO_DB" stands for the registry entry of the configured database.
  databasePath = !databaseFile.empty() && database == databaseName ? databaseFile : DefaultDatabase;
  if (MbrolaInit(databasePath) < 0) {
    MbrolaUnload();
    return false;
  }
  // The tables of an earlier open are dropped before the new files are read.
  PortugDiscard();
  if (!RulesLoad(rules) || !ExceptionsLoad(exceptions)) {
    lastError = DatabaseError.str();
    return false;
  }
  if (!AbbreviationsLoad(abbreviations)) {
    lastError = AbbreviationError.str();
    return false;
  }
  if (!ProsodyLoad(prosody) || !DiphoneListLoad(diphones)) {
    lastError = ProsodyError.str();
    return false;
  }
  open = true;
  if (outputName.empty()) {
    toFile = false;
    MbrolaSetNoError(0);
    return true;
  }
  output.open(NativePath(outputName), std::ios::binary | std::ios::out | std::ios::trunc);
  if (!output) {
    open = false;
    return false;
  }
  std::uint8_t header[HeaderBytes];
  // A data size of 0 holds the place of the header; the real size is known when TtsClose measures
  // the file.
  MakeWavHeader(header, 0, SampleRate, 1, 16);
  output.write(reinterpret_cast<const char*>(header), HeaderBytes);
  if (!output) {
    lastError = OutputFileError.str();
    output.close();
    open = false;
    return false;
  }
  toFile = true;
  return true;
}

bool TtsSynthesize(std::string_view text) {
  if (blankText(text)) return true;
  // The factors are applied while the score is made, so a change through TtsSetFactors counts from
  // the next text on.
  return TtsSynthesizeScore(PortugScore(text, durationFactor, pitchFactor));
}

bool TtsSynthesizeScore(const std::vector<std::string>& score) {
  const ScopedSwitch raiseRate(WaveRaiseRate, WaveSetRaiseRate, false);
  const ScopedSwitch fastMode(WaveFastMode, WaveSetFastMode, false);
  bool result = true;
  MbrolaReset();
  MbrolaSetNoError(NoErrorBeforeUtterance);
  collected = 0;
  for (std::size_t i = 0; i < score.size() && MbrolaLoaded(); ++i) {
    const bool last = i + 1 == score.size();
    // An empty line is skipped unless it is the last, because the flush below happens in the turn
    // of the last line.
    if (score[i].empty() && !last) continue;
    if (MbrolaWrite(score[i] + "\r\n") < 0) {
      result = false;
      // The failed line is not sent again: the restarted library goes on with the next one, and
      // the result stays false.
      if (!restartLibrary()) break;
    }
    if (last) MbrolaFlush();
    // Draining after each line lets the first pieces play while later lines are still to be sent.
    if (!drain()) result = false;
  }
  if (!toFile && collected > 0) {
    if (collected < ShortestPiece) {
      // The padding is written out as zeros because image may still hold samples of an earlier
      // piece there. A rest of 100 bytes becomes 256.
      std::fill(image.begin() + static_cast<long>(HeaderBytes + collected),
                image.begin() + static_cast<long>(HeaderBytes + ShortestPiece), 0);
      collected = ShortestPiece;
    }
    playCollected();
  }
  return result;
}

void TtsClose() {
  if (toFile) {
    output.close();
    // Opened for reading and writing without truncation, so the samples stay and just the header
    // is replaced. The data size is the file's length less the header: one second of sound gives
    // 32000.
    std::fstream file(NativePath(outputName), std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (file && size >= static_cast<std::streamoff>(HeaderBytes)) {
      std::uint8_t header[HeaderBytes];
      MakeWavHeader(header, static_cast<std::uint32_t>(size - static_cast<std::streamoff>(HeaderBytes)), SampleRate, 1, 16);
      file.seekp(0);
      file.write(reinterpret_cast<const char*>(header), HeaderBytes);
    }
    toFile = false;
  }
  PortugDiscard();
  MbrolaClose();
  MbrolaUnload();
  open = false;
}

bool TtsIsOpen() { return open; }

const std::string& TtsLastError() { return lastError; }

bool TtsStart(int, int rate, int pitch, const std::string& outputFile) {
  if (!configured) TtsReadConfiguration();
  // Must come before TtsOpen, which chooses between file and sound card by this name; an empty one
  // also clears the file name of an earlier run.
  TtsSetOutputFile(outputFile);
  const bool started = TtsOpen(databaseName, folder + baseName + ".nrl", folder + baseName + ".exc",
                               folder + baseName + ".abr", folder + baseName + ".pro", folder + baseName + ".dfn");
  // A higher rate shortens the sounds: rate 0 gives a duration factor of 0.8, rate 3 gives 0.6.
  // Pitch 0 gives a factor of 1, pitch 11 gives 2.
  TtsSetFactors(0.8 - rate / 15.0, (pitch + 11) / 11.0);
  return started;
}

void TtsSpeak(const std::string& text) {
  TtsSynthesize(text);
  ConsolePostWakeup(WakeEngineSpeaking);
}

bool TtsBusy() {
  // The playback is not asked when the sound goes to a file, so TtsFinish then closes without
  // waiting.
  bool busy = !toFile && WaveBusy();
  if (ConsoleKeyPressed()) {
    TtsStop();
    busy = false;
  }
  ConsolePostWakeup(WakeEngineSpeaking);
  return busy;
}

void TtsStop() {
  if (!toFile) WaveStop();
  ConsolePostWakeup(WakeEngineSpeaking);
}

// A key pressed during the wait ends it early, because TtsBusy stops the speech and answers false.
void TtsFinish() {
  while (TtsBusy()) ConsoleDelay(FinishStep);
  TtsStop();
  TtsClose();
}
