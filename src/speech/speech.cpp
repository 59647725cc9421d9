// The speech front-end with the built-in voice: words through the diphone synthesizer, numbers
// through the recorded number words, characters and snippets through recorded WAV files.

#include "speech/speech.h"

#include "console/magnifier.h"
#include "console/mouse.h"

#include <array>
#include <charconv>
#include <mutex>
#include <random>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/paths.h"
#include "platform/power.h"
#include "platform/process.h"
#include "platform/scoped_switch.h"
#include "platform/text.h"
#include "platform/wav.h"
#include "speech/reading_level.h"
#include "speech/spoken_numbers.h"
#include "tradutor/diphone.h"
#include "tradutor/diphone_settings.h"
#include "tradutor/engine.h"
#include "tradutor/numbers.h"
#include "tradutor/transcription.h"

namespace {

constexpr int defaultRate = 3;
constexpr int defaultPausePeriod = 250;
constexpr int defaultPauseComma = 150;
constexpr int defaultPauseColon = 200;
constexpr unsigned pauseStep = 50;
constexpr std::size_t transcriptionLimit = 999;
constexpr int repeatsSpoken = 3;
constexpr std::string_view defaultLettersFolder = "c:\\kalimu\\som\\letras";

int rate = defaultRate;
std::string soundFolder;
std::string lettersFolder = std::string(defaultLettersFolder) + "\\";
bool engineStarted = false;
int engineKind = 5;
bool enginePending = true;
bool stopRequest = false;
int pausePeriod = defaultPausePeriod;
int pauseComma = defaultPauseComma;
int pauseColon = defaultPauseColon;
bool echoTyped = true;
bool replaceOnFirstKey = true;
PunctuationLevel punctuationLevel = PunctuationLevel::All;
std::string phonemeText;

std::mutex traceMutex;
bool tracing = false;
std::vector<std::string> traceEntries;
SpeechTraceWatcher traceWatcher = nullptr;

bool tracingOn() {
  std::lock_guard lock(traceMutex);
  return tracing;
}

// The watcher runs outside the lock, so that it may read the trace.
void addTraceEntry(std::string entry) {
  SpeechTraceWatcher watcher = nullptr;
  {
    std::lock_guard lock(traceMutex);
    if (!tracing) return;
    traceEntries.push_back(entry);
    watcher = traceWatcher;
  }
  if (watcher) watcher(entry);
}

std::string trimmed(std::string_view text) { return std::string(TrimBlanks(text)); }

// The leading digits of the value, 0 when there are none.
int leadingNumber(std::string_view value) {
  std::string text = trimmed(value);
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

bool switchedOn(std::string_view value) {
  return !value.empty() && value.front() != 'N' && value.front() != 'n';
}

void waitWhileBusy() {
  while (SpeechBusy()) ConsoleWaitMessage();
}

// Also the console's end routine while the speech is started: however the program ends, what
// still sounds stops and the engine is finished (its threads must not outlive the program).
void speechShutDown() {
  ConsoleSetEndRoutine(nullptr);
  SpeechStop();
  if (engineStarted) EngineFinish();
  engineStarted = false;
  DiphoneClose();
}

// The engine that "SAPI" of "TRADUTOR" asks for, with the numbers of "SERVFALA" (0 when absent).
void startEngine() {
  auto setting = [](const char* key) { return SuiteIniReadNumber("SERVFALA", key).value_or(0); };
  int kind = setting("TIPOSAPI");
  int engineRate = setting("VELOCIDADE");
  if (kind != 4 && engineRate > 10) engineRate = 0;
  engineStarted = EngineStart(setting("VOZ"), engineRate, setting("TOM"), kind, "");
  engineKind = kind;
}

// The own voice is stopped whether or not it still sounds; the others only while they speak.
void stopEngine() {
  if (engineStarted && (EngineBusy(false) || engineKind == 3)) EngineStop();
}

void readRateSettings() {
  std::string r = std::to_string(rate);
  auto setting = [&](const char* key) { return SuiteIniRead("SINTETIZADOR", key + r); };
  auto number = [&](const char* key, int fallback) {
    return SuiteIniReadNumber("SINTETIZADOR", key + r).value_or(fallback);
  };
  DiphoneSetDatabaseName(setting("DIFONES"));
  DiphoneSetTiming(leadingNumber(setting("CORTEFON")), number("SOBRAFON", 0), number("INTERPAL", 0));
  WaveSetFastMode(switchedOn(setting("CORTAFALA")));
  WaveSetRaiseRate(switchedOn(setting("RAPIDINHO")));
  pausePeriod = number("PAUSAPONTO", defaultPausePeriod);
  pauseComma = number("PAUSAVIRG", defaultPauseComma);
  pauseColon = number("PAUSADOISPONTOS", defaultPauseColon);
}

// Plays a recording straight away; whether the file exists is asked only when it did not play.
// False when there is no such recording.
bool playRecording(const std::string& path) { return WavePlayFile(path) != -1 || FileExists(path); }

void pause(int milliseconds) {
  SpeechTraceNote("pause", std::to_string(milliseconds));
  for (int step = 0; step < milliseconds / static_cast<int>(pauseStep); ++step)
    if (!ConsoleKeyPressed()) ConsoleDelay(pauseStep);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetterOrBlank(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<std::uint8_t>(c) >= 128 ||
         c == ' ';
}

// A run of letters and blanks: one piece for the diphone voice, so a phrase is not cut up.
void speakWords(std::string_view piece) {
  std::string word = trimmed(piece);
  if (word.empty()) return;  // blanks alone make no sound
  if (UpperText(word) == "WWW") {
    SpeakSpelled(word);
    return;
  }
  SpeechTraceNote("word", word);
  phonemeText = DiphoneTranscribe(piece.substr(0, transcriptionLimit));
  if (!DiphoneIsOpen()) return;
  // Each buffer plays to its end before the next is made; a key ends the synthesis.
  DiphoneSynthesize(phonemeText, false, [](const std::uint8_t* image, std::size_t size) {
    PlayWavImage(image, size);
    return !ConsoleKeyPressed();
  });
}

// A punctuation mark the level does not name: only its pause.
void punctuationPause(char mark) {
  if (ConsoleKeyPressed()) return;
  waitWhileBusy();
  if (mark == '.' || mark == '?' || mark == '!') {
    pause(pausePeriod);
  } else if (mark == ',' || mark == '-') {
    pause(pauseComma);
  } else {
    pause(pauseColon);
  }
}

// Below the level "TODA", a date or a time at the front of the text (not inside a longer
// number) is read as one; its length, 0 when there is none.
std::size_t speakDateOrTime(std::string_view before, std::string_view rest) {
  if (punctuationLevel == PunctuationLevel::All || (!before.empty() && isDigit(before.back()))) return 0;
  WrittenDate date;
  if (std::size_t length = WrittenDateLength(rest, date); length > 0) {
    SpeakDayMonthYear(date.day, date.month, date.year);
    return length;
  }
  WrittenTime time;
  if (std::size_t length = WrittenTimeLength(rest, time); length > 0) {
    SpeakClockTime(time.hours, time.minutes);
    return length;
  }
  return 0;
}

void speakBuiltIn(std::string_view given) {
  std::string text(given);
  text += ' ';
  stopRequest = false;
  char last = ' ';
  int repeats = 0;
  std::size_t at = 0;
  while (at < text.size() && !stopRequest) {
    if (ConsoleKeyPressed()) {
      SpeechStop();
      return;
    }
    if (std::size_t length = speakDateOrTime(std::string_view(text).substr(0, at), std::string_view(text).substr(at));
        length > 0) {
      at += length;
      continue;
    }
    while (text[at] == '0') {
      PlaySoundKey("_zero");
      ++at;
    }
    std::string_view rest = std::string_view(text).substr(at);
    char c = rest.front();
    if (c >= '1' && c <= '9') {
      std::size_t length = rest.find_first_not_of("0123456789-");
      std::string_view run = rest.substr(0, length);
      // Long digit strings (telephone numbers, codes) and ranges are read digit by digit.
      if (run.find('-') != std::string_view::npos || run.size() >= 7) {
        SpeakSpelled(run);
      } else {
        SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(std::stoul(std::string(run)))), false);
      }
      at += run.size();
      continue;
    }
    if (isLetterOrBlank(c)) {
      std::size_t length = 0;
      while (length < rest.size() && isLetterOrBlank(rest[length])) ++length;
      speakWords(rest.substr(0, length));
      at += length;
      // guarda-chuva: two words, no spoken hyphen, no pause.
      if (at + 1 < text.size() && text[at] == '-' && isLetterOrBlank(text[at + 1]) && text[at + 1] != ' ')
        ++at;
      continue;
    }
    if (c == last) {
      if (++repeats > repeatsSpoken) {
        SpeechClick();
        c = ' ';
      }
    } else {
      repeats = 0;
      last = c;
    }
    if (c == '-') {
      char next = rest.size() <= 2 ? ' ' : rest[1];
      if ((next == ' ' || next == '-') && punctuationLevel < PunctuationLevel::Most) {  // a dash in running text
        punctuationPause(c);
      } else if (next == ' ' || next == '-') {
        SpeakPunctuation(rest);
      } else if (isDigit(next)) {
        PlaySoundKey("_MENOS");
      } else {
        SpeakChar('-');
      }
    } else if (c != ' ' && rest.starts_with("://")) {
      SpeakSpelled(":");
    } else if (std::string_view("(),.:;?!").find(c) != std::string_view::npos &&
               !PunctuationNamed(punctuationLevel, std::string_view(text).substr(0, at), rest)) {
      punctuationPause(c);
    } else if (std::string_view("(),.:;").find(c) != std::string_view::npos) {
      SpeakPunctuation(rest);
    } else if (c != ' ' && c != '\r' && c != '\n' && c != '\t') {
      if (!ConsoleKeyPressed()) SpeakChar(static_cast<std::uint8_t>(c));
    }
    if (c == '\t') PlaySoundKey("_FON9");
    ++at;
  }
}

// 64 samples of noise followed by silence, made once.
const std::array<std::uint8_t, 44 + 256>& clickImage() {
  static const std::array<std::uint8_t, 44 + 256> image = [] {
    std::array<std::uint8_t, 44 + 256> made{};
    MakeWavHeader(made.data(), 256, 11025, 1, 8);
    std::minstd_rand noise(std::random_device{}());
    for (std::size_t i = 0; i < 256; ++i)
      made[44 + i] = i < 64 ? static_cast<std::uint8_t>(128 + noise() % 60) : 128;
    return made;
  }();
  return image;
}

// Web addresses and documents go to the configured program or the desktop's opener; programs
// start directly. Never through a shell.
bool isWebAddress(std::string_view word) {
  return word.starts_with("http://") || word.starts_with("https://") || word.starts_with("www.");
}

void openThroughSystem(std::string_view word, const std::string& folder) {
  if (isWebAddress(word)) {
    std::string program = SuiteIniRead("TECORA", "PROG.HTM");
    std::string address = Utf8FromCp1252(word);
    if (program.empty()) {
      ProcessStart("xdg-open", {address}, folder);
    } else {
      ProcessStart(NativeProgramPath(program), {address}, folder);
    }
    return;
  }
  std::size_t dot = word.find('.');
  std::string extension = UpperText(dot == std::string_view::npos ? word.substr(0, 3) : word.substr(dot + 1, 3));
  if (extension == "EXE" || extension == "COM") {
    bool rooted = (word.size() >= 2 && word[1] == ':') || word.starts_with("\\");
    std::string program = rooted ? std::string(word) : WithTrailingSeparator(CurrentDirectory()) + std::string(word);
    ProcessStart(NativeReadPath(program), {}, folder);
    return;
  }
  std::string program = SuiteIniRead("TECORA", "PROG." + extension);
  if (program.empty()) {
    ProcessStart("xdg-open", {NativeReadPath(word)}, folder);
  } else {
    ProcessStart(NativeProgramPath(program), {NativeReadPath(word)}, folder);
  }
}

}  // namespace

void SpeechInit(int requestedRate, std::string_view programSoundFolder) {
  MagnifierReadSettings();
  MouseStart();
  SuiteIniSetLegacyMode(UpperText(SuiteIniRead("TECORA", "LEGADO")).starts_with("S"));
  WaveSetStopQuery(ConsoleKeyPressed);
  rate = requestedRate > 0 ? requestedRate : SuiteIniReadNumber("TRADUTOR", "VELOCIDADE").value_or(0);
  WaveSelectDevice(SuiteIniReadNumber("TRADUTOR", "DEVICE_ID").value_or(0));
  if (rate < 1 || rate > 5) rate = defaultRate;
  punctuationLevel = PunctuationLevelOf(TrimBlanks(SuiteIniRead("TRADUTOR", "PONTUACAO")));
  readRateSettings();
  if (int error = DiphoneInit(); error != 0) {
    ConsoleWriteLn("Erro de inicializa\xe7\xe3o: " + std::to_string(error));
    ConsoleWriteLn("Banco de dados de voz: " + DiphoneDatabaseName());
    DiphoneClose();
    std::string line;
    ConsoleReadLine(line, 2);
    ConsoleClose();
  }
  soundFolder = WithTrailingSeparator(programSoundFolder);
  std::string letters = SuiteIniRead("TRADUTOR", "DIRLETRAS");
  lettersFolder = WithTrailingSeparator(letters.empty() ? std::string(defaultLettersFolder) : letters);
  readRateSettings();
  engineStarted = false;
  if (switchedOn(SuiteIniRead("TRADUTOR", "SAPI"))) startEngine();
  ConsoleSetEndRoutine(speechShutDown);
}

PunctuationLevel SpeechPunctuationLevel() { return punctuationLevel; }

void SpeechSetPunctuationLevel(PunctuationLevel level) {
  punctuationLevel = level;
  SuiteIniWrite("TRADUTOR", "PONTUACAO", PunctuationLevelSetting(level));
}

void SpeechDone() {
  waitWhileBusy();
  speechShutDown();
}

void SpeakText(std::string_view text) {
  SpeechTraceNote("text", text);
  if (!engineStarted) {
    speakBuiltIn(text);
    return;
  }
  waitWhileBusy();
  if (ConsoleKeyPressed()) return;
  EngineSpeak(std::string(text));
  enginePending = true;
}

void SpeakWrite(std::string_view text) {
  ConsoleWrite(text);
  SpeakText(text);
}

void SpeakWriteLn(std::string_view text) {
  SpeakWrite(text);
  ConsoleWriteLn();
}

void SpeakNumber(long number) { SpeakWrite(std::to_string(number)); }

void SpeakChar(std::uint8_t character) {
  SpeechWaitDone();
  if ((character >= 1 && character <= 11) || (character >= 13 && character <= 31)) return;
  const std::string folder = DiphoneLettersFolder();
  const std::string key = "_" + std::to_string(character);
  if (!playRecording(folder + key + ".wav")) {
    SpeechTraceNote("sound", "_unknown");
    WavePlayFile(folder + "_unknown.wav");
    return;
  }
  SpeechTraceNote("sound", key);
}

void SpeakSpelled(std::string_view text) {
  for (char c : text) {
    if (ConsoleKeyPressed()) return;
    if (c == '\t') {
      PlaySoundKey("_FON9");
    } else {
      SpeakChar(static_cast<std::uint8_t>(c));
    }
  }
}

namespace {
std::string soundKeyPath(std::string_view name) {
  return (name.starts_with("_") ? lettersFolder : soundFolder) + std::string(name) + ".wav";
}
}  // namespace

void PlaySoundKey(std::string_view name) {
  SpeechWaitDone();
  SpeechTraceNote("sound", name);
  WavePlayFile(soundKeyPath(name));
}

bool PlaySoundKeyIfPresent(std::string_view name) {
  SpeechWaitDone();
  if (!playRecording(soundKeyPath(name))) return false;
  SpeechTraceNote("sound", name);
  return true;
}

bool SoundKeyExists(std::string_view name) { return FileExists(soundKeyPath(name)); }

void SpeakPunctuation(std::string_view text) {
  if (text.empty() || ConsoleKeyPressed()) return;
  waitWhileBusy();
  char c = text.front();
  bool blankAfter = text.size() > 1 && text[1] == ' ';
  SpeakChar(static_cast<std::uint8_t>(c));
  if (c == '(' || c == ')' || c == ':' || c == ';') {
    pause(pauseColon);
  } else if ((c == ',' || c == '-') && blankAfter) {
    pause(pauseComma);
  } else if (c == '.' && blankAfter) {
    pause(pausePeriod);
  }
}

void SpeakBattery() {
  PowerStatus power = PowerRead();
  if (!power.hasBattery) {
    PlaySoundKey("_SEMBAT");
  } else {
    SpeakText(std::to_string(power.percent) + "%");
  }
  if (!power.onMains) PlaySoundKey("_SEMENER");
}

void PlayDtmf(std::string_view text) {
  const ScopedSwitch plainRate(WaveRaiseRate, WaveSetRaiseRate, false);
  for (char c : UpperText(text)) {
    if (c == '#' || c == '*' || isDigit(c)) {
      std::string key = std::string("dtmf_") + (c == '*' ? 'X' : c);
      SpeechTraceNote("sound", key);
      WavePlayFile(DiphoneLettersFolder() + key + ".wav");
      waitWhileBusy();
      ConsoleDelay(100);
    } else if (c == ',') {
      ConsoleDelay(1000);
    }
  }
}

void OpenLink(std::string_view word) {
  std::string folder = NativePath(CurrentDirectory());
  waitWhileBusy();
  openThroughSystem(word, folder);
  waitWhileBusy();
}

namespace {

constexpr int BeepRate = 11025;
constexpr std::size_t BeepSamples = 512;
// The silence after each beep of a row: long enough that the ear counts them one by one, even
// when the next row follows at once.
constexpr std::size_t BeepGapSamples = BeepRate * 150 / 1000;

// The 8-bit image of count beeps, each followed by gapSamples of silence.
std::vector<std::uint8_t> beepImage(int count, std::size_t gapSamples) {
  static constexpr std::uint8_t pattern[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  const std::size_t samples = static_cast<std::size_t>(count) * (BeepSamples + gapSamples);
  std::vector<std::uint8_t> image(44 + samples, 128);
  MakeWavHeader(image.data(), static_cast<std::uint32_t>(samples), BeepRate, 1, 8);
  for (int beep = 0; beep < count; ++beep) {
    std::uint8_t* start = image.data() + 44 + static_cast<std::size_t>(beep) * (BeepSamples + gapSamples);
    for (std::size_t i = 0; i + 1 < BeepSamples; ++i) start[i] = pattern[i % 8];
  }
  return image;
}

void playBeeps(int count, std::size_t gapSamples) {
  SpeechWaitDone();
  FlushKeys();
  for (int beep = 0; beep < count; ++beep) SpeechTraceNote("beep");
  const std::vector<std::uint8_t> image = beepImage(count, gapSamples);
  const ScopedSwitch wholeBeeps(WaveFastMode, WaveSetFastMode, false);  // the pauses stay whole
  WavePlayBuffer(image.data(), image.size());
  waitWhileBusy();
}

}  // namespace

void SpeechBeep() { playBeeps(1, 0); }

void SpeechBeeps(int count) { playBeeps(count, BeepGapSamples); }

void SpeechClick() {
  SpeechWaitDone();
  SpeechTraceNote("click");
  const ScopedSwitch wholeClick(WaveFastMode, WaveSetFastMode, false);
  WavePlayBuffer(clickImage().data(), clickImage().size());
  waitWhileBusy();
}

void PlayWavImage(const std::uint8_t* image, std::size_t size) {
  SpeechWaitDone();
  WavePlayBuffer(image, size);
  waitWhileBusy();
}

bool SpeechBusy() {
  if (ConsoleKeyPressed()) {
    SpeechStop();
    return false;
  }
  return WaveBusy() || (engineStarted && EngineBusy(false));
}

void SpeechWaitDone() {
  if (!enginePending) return;
  waitWhileBusy();
  enginePending = false;
}

void SpeechStop() {
  WaveStop();
  stopRequest = true;
  stopEngine();
  ConsolePostWakeup(WakeSpeechStop);
}

void SpeechStopTwice() {
  SpeechStop();
  stopRequest = true;
  stopEngine();
  ConsolePostWakeup(WakeSpeechStop);
}

void ReadKeySpoken(std::uint8_t& character, std::uint8_t& extended) {
  for (;;) {
    waitWhileBusy();
    extended = 32;
    character = ConsoleReadKey();
    if (character == 222 || character == 223) continue;
    if (character == 0) {
      extended = ConsoleReadKey();
      // AltGr with Q, W, E arrives as 0, the scan code, then the character typed.
      if (extended >= 16 && extended <= 18) character = ConsoleReadKey();
    }
    if (character == 0 && extended == 66) {
      SayTimeNow();
      continue;
    }
    if (character == 0 && ConsoleReviewOnKey(extended)) continue;  // review, then the key
    if (character >= 32) {
      ConsoleWrite(std::string(1, static_cast<char>(character)));
      SpeakChar(character);
    }
    return;
  }
}

std::uint8_t ReadKeyEchoed() {
  std::uint8_t key = ConsoleReadKey();
  SpeechStopTwice();
  SpeakChar(key);
  return key;
}

void FlushKeys() {
  while (ConsoleKeyPressed()) ConsoleReadKey();
}

bool SpeechEchoTyped() { return echoTyped; }
void SpeechSetEchoTyped(bool on) { echoTyped = on; }
bool SpeechReplaceOnFirstKey() { return replaceOnFirstKey; }
void SpeechSetReplaceOnFirstKey(bool on) { replaceOnFirstKey = on; }
int SpeechRate() { return rate; }

std::string SpeechSoundFolder() { return soundFolder; }

bool SpeechEngineStarted() { return engineStarted; }

void SpeechTraceStart() {
  std::lock_guard lock(traceMutex);
  traceEntries.clear();
  tracing = true;
}

void SpeechTraceStop() {
  std::lock_guard lock(traceMutex);
  tracing = false;
}

std::vector<std::string> SpeechTrace() {
  std::lock_guard lock(traceMutex);
  return traceEntries;
}

void SpeechTraceWatch(SpeechTraceWatcher watcher) {
  std::lock_guard lock(traceMutex);
  traceWatcher = watcher;
}

void SpeechTraceNote(std::string_view kind) { addTraceEntry(std::string(kind)); }

void SpeechTraceNote(std::string_view kind, std::string_view detail) {
  if (tracingOn()) addTraceEntry(std::string(kind) + ' ' + std::string(detail));
}

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    auto byte = static_cast<std::uint8_t>(c);
    if ((byte >= 'a' && byte <= 'z') || byte >= 224) c = static_cast<char>(byte - 32);
  }
  return upper;
}

namespace {
// Bytes 128-255 to plain capitals: 128-165 read as the PC code page 437, 192-255 as Windows-1252;
// 254 for everything else.
constexpr std::array<std::uint8_t, 128> plainCapitals = [] {
  std::array<std::uint8_t, 128> table{};
  table.fill(254);
  auto set = [&](int from, int to, char letter) {
    for (int b = from; b <= to; ++b) table[b - 128] = static_cast<std::uint8_t>(letter);
  };
  set(128, 128, 'C'), set(129, 129, 'U'), set(130, 130, 'E'), set(131, 134, 'A'), set(135, 135, 'C');
  set(136, 138, 'E'), set(139, 141, 'I'), set(142, 143, 'A'), set(144, 144, 'E'), set(147, 149, 'O');
  set(150, 151, 'U'), set(152, 152, 'Y'), set(153, 153, 'O'), set(154, 154, 'U'), set(160, 160, 'A');
  set(161, 161, 'I'), set(162, 162, 'O'), set(163, 163, 'U'), set(164, 165, 'N');
  for (int base : {192, 224}) {
    set(base + 0, base + 5, 'A'), set(base + 7, base + 7, 'C'), set(base + 8, base + 11, 'E');
    set(base + 12, base + 15, 'I'), set(base + 17, base + 17, 'N'), set(base + 18, base + 22, 'O');
    set(base + 23, base + 23, 'X'), set(base + 25, base + 28, 'U'), set(base + 29, base + 29, 'Y');
    table[base + 6 - 128] = 145;  // Æ æ
  }
  return table;
}();
}  // namespace

std::string UpperPlain(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 'a' && byte <= 'z') {
      c = static_cast<char>(byte - 32);
    } else if (byte >= 128) {
      c = static_cast<char>(plainCapitals[byte - 128]);
    }
  }
  return upper;
}
