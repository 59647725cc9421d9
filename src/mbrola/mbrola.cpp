/*
 * Keeps one loaded database and its settings in globals and passes score text on to the
 * synthesizer. init_rename_MBR must succeed before lines are accepted; write_MBR then splits its
 * text, ScoreParseLine classifies the lines, and writePhone maps and checks a phoneme before
 * SynthAppend takes it. Ready samples leave through readtype_MBR. Error codes come from fail,
 * which also stores code and text for later queries; an ordinary success leaves the last error in
 * place.
 */
#include "mbrola/mbrola.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mbrola/database.h"
#include "mbrola/score.h"
#include "mbrola/synthesis.h"

struct MbrolaPhone {
  ScorePhone phone;
};

namespace {

constexpr const char* Version = "1.0 (Folimo Kel diphone synthesizer)";

DiphoneDatabase database;
bool loaded = false;
std::map<std::string, std::string, std::less<>> renamed;  // score name -> database name
int lastError = MbrolaOk;
std::string lastErrorText;
int noError = 0;
int frequency = DatabaseSampleRate;
float volumeRatio = 1.0f;

int fail(int code, std::string text) {
  lastError = code;
  lastErrorText = std::move(text);
  return code;
}

// Copies text into a caller's buffer, cut to fit; answers the text's length.
int copyOut(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) {
    // One byte is kept for the terminator: "hello" with size 4 gives "hel" and answers 5, so a
    // caller can tell that it was cut.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

// The zero byte counts as a blank, so the last word is stored before the loop ends; null gives an
// empty list.
std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  if (!text) return out;
  std::string word;
  for (const char* c = text;; ++c) {
    if (*c == '\0' || *c == ' ' || *c == '\t' || *c == '\r' || *c == '\n') {
      if (!word.empty()) out.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  return out;
}

// Adds copies of every diphone of one phoneme under a new name.
void clonePhoneme(const std::string& from, const std::string& to) {
  // Collected apart because growing diphones inside the loop would invalidate its iterators. The
  // copies keep firstSample and firstMark, so old and new names share the same sound data.
  std::vector<DiphoneEntry> copies;
  for (const DiphoneEntry& entry : database.diphones) {
    if (entry.left != from && entry.right != from) continue;
    DiphoneEntry copy = entry;
    if (copy.left == from) copy.left = to;
    if (copy.right == from) copy.right = to;
    copies.push_back(copy);
  }
  database.diphones.insert(database.diphones.end(), copies.begin(), copies.end());
}

// Renames once, without following chains. With the pair "a A" the score's A is looked up as a.
int writePhone(ScorePhone phone) {
  if (const auto it = renamed.find(phone.name); it != renamed.end()) phone.name = it->second;
  if (!DatabaseHasPhoneme(database, phone.name)) return fail(MbrolaUnknownPhoneme, "unknown phoneme: " + phone.name);
  if (!noError && !DatabaseFind(database, SynthLastName(), phone.name)) {
    // The text is built before SynthAppend, while SynthLastName still names the preceding phoneme.
    const std::string pair = SynthLastName() + "-" + phone.name;
    SynthAppend(phone);  // heard as silence; the error is still reported
    return fail(MbrolaMissingDiphone, "missing diphone: " + pair);
  }
  SynthAppend(phone);
  return MbrolaOk;
}

}  // namespace

int init_MBR(const char* databasePath) { return init_rename_MBR(databasePath, nullptr, nullptr); }

int init_rename_MBR(const char* databasePath, const char* renaming, const char* cloning) {
  loaded = false;
  renamed.clear();
  // SynthStart is otherwise given the address of the global database, so it gets null before
  // DatabaseRead overwrites that object.
  SynthStart(nullptr);
  if (!databasePath) return fail(MbrolaNoDatabase, "no database path");
  switch (DatabaseRead(databasePath, database)) {
    case DatabaseStatus::CannotOpen:
      return fail(MbrolaNoDatabase, std::string("cannot open the database ") + databasePath);
    case DatabaseStatus::Corrupt:
      return fail(MbrolaBadDatabase, std::string("not a valid database: ") + databasePath);
    case DatabaseStatus::Ok:
      break;
  }
  const std::vector<std::string> clones = words(cloning);
  const std::vector<std::string> renames = words(renaming);
  if (clones.size() % 2 != 0 || renames.size() % 2 != 0) {
    database = {};
    return fail(MbrolaBadArgument, "renaming and cloning lists hold pairs of names");
  }
  for (std::size_t i = 0; i < clones.size(); i += 2) {
    if (!DatabaseHasPhoneme(database, clones[i]) || !PhonemeNameValid(clones[i + 1]) ||
        DatabaseHasPhoneme(database, clones[i + 1])) {
      database = {};
      return fail(MbrolaBadArgument, "cannot clone " + clones[i]);
    }
    clonePhoneme(clones[i], clones[i + 1]);
    // Refreshed after each pair, because the lookups need sorted data and a later pair may clone a
    // name made here: "a b b c" yields b and c.
    DatabaseIndex(database);
  }
  // The database name comes first in each pair, but the score name is the key. Names are not
  // checked here; an unknown one fails in writePhone.
  for (std::size_t i = 0; i < renames.size(); i += 2) renamed[renames[i + 1]] = renames[i];
  loaded = true;
  lastError = MbrolaOk;
  lastErrorText.clear();
  SynthStart(&database);
  // Reapplied from the globals, so values set before loading, or under an earlier database, carry
  // over.
  SynthSetRate(frequency);
  SynthSetVolume(volumeRatio);
  return MbrolaOk;
}

int write_MBR(const char* lines) {
  if (!loaded) return fail(MbrolaNoDatabase, "no database loaded");
  if (!lines) return fail(MbrolaBadArgument, "no text");
  std::string_view rest(lines);
  // Holds the latest failure: a bad line does not stop the ones after it, and their success does
  // not clear it.
  int result = MbrolaOk;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    ScorePhone phone;
    std::string error;
    switch (ScoreParseLine(line, phone, error)) {
      case ScoreLine::Nothing:
        break;
      case ScoreLine::Flush:
        SynthFlush();
        break;
      case ScoreLine::Error:
        result = fail(MbrolaBadLine, error);
        break;
      case ScoreLine::Phone:
        if (const int code = writePhone(std::move(phone)); code < 0) result = code;
        break;
    }
  }
  return result;
}

int flush_MBR() {
  if (!loaded) return fail(MbrolaNoDatabase, "no database loaded");
  SynthFlush();
  return MbrolaOk;
}

int read_MBR(short* samples, int count) { return readtype_MBR(samples, count, MbrolaLinear16); }

int readtype_MBR(void* samples, int count, int type) {
  // These cases answer 0 without recording an error, even when the type is unsupported.
  if (!loaded || !samples || count <= 0) return 0;
  if (type == MbrolaLinear16) return static_cast<int>(SynthRead(static_cast<std::int16_t*>(samples), static_cast<std::size_t>(count)));
  if (type != MbrolaLinear8) return fail(MbrolaUnsupported, "unsupported sample type");
  std::vector<std::int16_t> wide(static_cast<std::size_t>(count));
  const std::size_t n = SynthRead(wide.data(), wide.size());
  auto* narrow = static_cast<unsigned char*>(samples);
  // Keeps the high byte and moves it to unsigned: -32768 gives 0, 0 gives 128, 32767 gives 255.
  for (std::size_t i = 0; i < n; ++i) narrow[i] = static_cast<unsigned char>((wide[i] >> 8) + 128);
  return static_cast<int>(n);
}

// The rate, volume, no-error flag and last error outlive this; the database and its renamings go.
void close_MBR() {
  SynthStart(nullptr);
  database = {};
  renamed.clear();
  loaded = false;
}

// Keeps the loaded database, renamings and settings; apart from a successful load, this is the
// call that clears the last error.
int reset_MBR() {
  SynthReset();
  lastError = MbrolaOk;
  lastErrorText.clear();
  return MbrolaOk;
}

int lastError_MBR() { return lastError; }

int lastErrorStr_MBR(char* buffer, int size) { return copyOut(lastErrorText, buffer, size); }

void setNoError_MBR(int value) { noError = value; }

int getNoError_MBR() { return noError; }

void setFreq_MBR(int value) {
  if (value < 1000 || value > 192000) {
    fail(MbrolaBadArgument, "sample rate out of range");
    return;
  }
  frequency = value;
  SynthSetRate(frequency);
}

int getFreq_MBR() { return frequency; }

void setVolumeRatio_MBR(float ratio) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(ratio >= 0.0f && ratio <= 16.0f)) {
    fail(MbrolaBadArgument, "volume ratio out of range");
    return;
  }
  volumeRatio = ratio;
  SynthSetVolume(volumeRatio);
}

float getVolumeRatio_MBR() { return volumeRatio; }

int getVersion_MBR(char* buffer, int size) { return copyOut(Version, buffer, size); }

int getDatabaseInfo_MBR(char* buffer, int size, int index) {
  if (!loaded) return fail(MbrolaNoDatabase, "no database loaded");
  std::string text;
  if (index == 0) {
    text = std::to_string(database.diphones.size()) + " diphones, " + std::to_string(database.sampleRate) +
           " Hz, carrier pitch " + std::to_string(database.carrierPitch) + " Hz";
  } else if (index == 1) {
    // Clones are listed, but renamings are not applied: these are database names.
    for (const std::string& name : database.phonemes) text += (text.empty() ? "" : " ") + name;
  } else {
    return fail(MbrolaBadArgument, "no such database information");
  }
  return copyOut(text, buffer, size);
}

int setParser_MBR(void* parser) {
  return parser ? fail(MbrolaUnsupported, "only the built-in score reader is available") : MbrolaOk;
}

MbrolaPhone* init_Phone(const char* name, float durationMs) {
  // Checks the form of the name only, not whether the database holds it. The caller owns the new
  // object until close_Phone.
  if (!name || !PhonemeNameValid(name) || !(durationMs > 0 && durationMs <= ScoreLongestPhone)) {
    fail(MbrolaBadArgument, "bad phoneme");
    return nullptr;
  }
  return new MbrolaPhone{ScorePhone{name, durationMs, {}}};
}

int reset_Phone(MbrolaPhone* phone) {
  if (!phone) return fail(MbrolaBadArgument, "no phoneme");
  phone->phone.points.clear();
  return MbrolaOk;
}

void close_Phone(MbrolaPhone* phone) { delete phone; }

int appendf0_Phone(MbrolaPhone* phone, float position, float hertz) {
  // The null test comes first because the size test reads through the pointer. Accepted points
  // stay in the order of the calls.
  if (!phone || !(position >= 0 && position <= 100) || !(hertz >= ScoreLowestPitch && hertz <= ScoreHighestPitch) ||
      phone->phone.points.size() >= ScoreMostPoints)
    return fail(MbrolaBadArgument, "bad pitch point");
  phone->phone.points.push_back({position, hertz});
  return MbrolaOk;
}
