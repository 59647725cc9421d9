// What the built-in voice does with a text: numbers, words, symbols, repetitions, punctuation
// and pauses, observed in the front-end's trace and at the playback device.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/audio_out.h"
#include "speech/speech.h"
#include "support/voice_fixture.h"

namespace {

using Entries = std::vector<std::string>;

class SpeakTextTest : public VoiceTest {};

TEST_F(SpeakTextTest, TextsBecomeNumbersWordsSymbolsAndPauses) {
  struct Case {
    const char* text;
    Entries expected;
  };
  const Case cases[] = {
      {"007", {"_zero", "_zero", "_sete"}},
      {"1234567", {"_49", "_50", "_51", "_52", "_53", "_54", "_55"}},
      {"12-34", {"_49", "_50", "_45", "_51", "_52"}},
      {"123456", {"_cento", "_e", "_vinte", "_e", "_tres", "_mil", "_e", "_quatroc", "_e",
                  "_cinquen", "_e", "_seis"}},
      {"17", {"_dezeset"}},
      {"guarda-chuva", {"word guarda", "word chuva"}},
      {"a - b", {"word a", "_45", "pause 150", "word b"}},
      {"-5", {"_MENOS", "_cinco"}},
      {"*****", {"_42", "_42", "_42", "_42", "click"}},
      {"!!!!!!", {"_33", "_33", "_33", "_33", "click", "click"}},
      {"www", {"_119", "_119", "_119"}},
      {"WWW.x", {"_87", "_87", "_87", "_46", "word x"}},
      {"http://x", {"word http", "_58", "_47", "_47", "word x"}},
      {"Fim.", {"word Fim", "_46", "pause 250"}},
      {"1.5", {"_um", "_46", "_cinco"}},
      {"a\tb", {"word a", "_FON9", "word b"}},
      {"(a, b)", {"_40", "pause 200", "word a", "_44", "pause 150", "word b", "_41", "pause 200"}},
      {"%\x0c", {"_37", "_unknown"}},  // no recording of form feed anywhere
      {"Ol\xe1 mundo", {"word Ol\xe1 mundo"}},
  };
  for (const Case& c : cases) {
    SpeechTraceStart();
    SpeakText(c.text);
    EXPECT_EQ(spoken(), c.expected) << c.text;
  }
}

// Below "TODA" the punctuation of running text is a pause, never a name, and dates and times are
// read as one; what a person needs to hear (the signs inside addresses, numbers, versions, and
// anything that is not a date) is named at every level.
TEST_F(SpeakTextTest, ThePunctuationLevelDecidesWhatIsNamed) {
  struct Case {
    const char* level;
    const char* text;
    Entries expected;
  };
  const Entries fifthOfDecember2026 = {"_cinco", "_de", "_Dezembr", "_de", "_dois", "_mil", "_e", "_vinte", "_e", "_seis"};
  const auto then = [](Entries first, const Entries& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  const Case cases[] = {
      {"ALGUMA", "Confirma fim? ", {"word Confirma fim", "pause 250"}},
      {"alguma", "Editando, F9 ajuda", {"word Editando", "pause 150", "word F", "_nove", "word ajuda"}},
      {"ALGUMA", "(a; b: c!)", {"pause 200", "word a", "pause 200", "word b", "pause 200", "word c", "pause 250", "pause 200"}},
      {"ALGUMA", "Maria em 05-12-2026 - 10.32",
       then(then({"word Maria em"}, fifthOfDecember2026), {"pause 150", "_dez", "_e", "_trinta", "_e", "_dois"})},
      {"ALGUMA", "05/12/2026.", then(fifthOfDecember2026, {"pause 250"})},
      {"ALGUMA", "1:00", {"_uma", "_hora"}},
      {"ALGUMA", "maria.silva@a.b", {"word maria", "_46", "word silva", "_64", "word a", "_46", "word b"}},
      {"ALGUMA", "3,5 e 1.1", {"_tres", "_44", "_cinco", "word e", "_um", "_46", "_um"}},
      // Not a date or a time: read as the voice always read them.
      {"ALGUMA", "31-02-2026", {"_51", "_49", "_45", "_48", "_50", "_45", "_50", "_48", "_50", "_54"}},
      {"ALGUMA", "25.10", {"_vinte", "_e", "_cinco", "_46", "_dez"}},
      {"ALGUMA", "105-12-2026", {"_49", "_48", "_53", "_45", "_49", "_50", "_45", "_50", "_48", "_50", "_54"}},
      {"MAIORIA", "Sim? a, b (c)", {"word Sim", "_63", "word a", "pause 150", "word b", "_40", "pause 200", "word c", "_41", "pause 200"}},
      {"MAIORIA", "a - b", {"word a", "_45", "pause 150", "word b"}},
      {"NENHUMA", "a - b.", {"word a", "pause 150", "word b", "pause 250"}},
      {"ALGUMA", "a -- b", {"word a", "pause 150", "pause 150", "word b"}},
      {"TODA", "Sim? 05-12-2026", {"word Sim", "_63", "_zero", "_53", "_45", "_49", "_50", "_45", "_50", "_48", "_50", "_54"}},
      {"", "a, b", {"word a", "_44", "pause 150", "word b"}},
  };
  for (const Case& c : cases) {
    SuiteIniWrite("TRADUTOR", "PONTUACAO", c.level);
    SpeechDone();
    SpeechInit(3, "");
    SpeechTraceStart();
    SpeakText(c.text);
    EXPECT_EQ(spoken(), c.expected) << c.level << ": " << c.text;
  }
}

TEST_F(SpeakTextTest, RecordingsReachTheDeviceAndNumberWordsPlayAsOneSound) {
  SpeakText("007 !");
  EXPECT_EQ(letters->Played(), (Entries{"_zero", "_zero", "_sete", "_33"}));

  AudioOutRecordStart();
  SpeakText("21");
  auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 1u);
  std::vector<std::uint8_t> joined;
  for (const char* key : {"_vinte", "_e", "_um"}) {
    auto data = letters->DataOf(key);
    joined.insert(joined.end(), data.begin(), data.end());
  }
  joined.back() = 128;  // a block shorter than a full one ends in silence
  EXPECT_EQ(played[0].bytes, joined);
}

TEST_F(SpeakTextTest, WordsAreSynthesizedByTheInstalledDiphoneVoice) {
  SpeakText("bom dia a todos");
  std::size_t samples = 0;
  for (const auto& block : AudioOutPlayed()) {
    EXPECT_EQ(block.rate, 11025);
    samples += block.bytes.size();
  }
  EXPECT_GT(samples, 11025u / 2);  // at least half a second of speech

  AudioOutRecordStart();
  ConsoleQueueKey('k');
  SpeakText("bom dia a todos");
  EXPECT_TRUE(AudioOutPlayed().empty());
  EXPECT_EQ(ConsoleReadKey(), 'k');
}

TEST_F(SpeakTextTest, PeriodPauseIsHeardAsSilenceTime) {
  auto started = std::chrono::steady_clock::now();
  SpeakText("Fim.");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(240));
}

TEST_F(SpeakTextTest, PausesAndSwitchesComeFromTheSettingsOfTheRate) {
  SuiteIniWrite("SINTETIZADOR", "PAUSAPONTO2", "400");
  SuiteIniWrite("SINTETIZADOR", "PAUSAVIRG2", "x");
  SuiteIniWrite("SINTETIZADOR", "CORTAFALA2", "Sim");
  SuiteIniWrite("SINTETIZADOR", "RAPIDINHO2", "nao");
  SuiteIniWrite("TRADUTOR", "VELOCIDADE", "2");
  SpeechDone();
  SpeechInit(0, "");
  EXPECT_EQ(SpeechRate(), 2);
  EXPECT_TRUE(WaveFastMode());
  EXPECT_FALSE(WaveRaiseRate());
  SpeechTraceStart();
  SpeakText("a. b, c");
  EXPECT_EQ(spoken(), (Entries{"word a", "_46", "pause 400", "word b", "_44", "pause 150", "word c"}));

  SuiteIniWrite("TRADUTOR", "VELOCIDADE", "9");
  SpeechDone();
  SpeechInit(0, "");
  EXPECT_EQ(SpeechRate(), 3);
  EXPECT_FALSE(WaveFastMode());
}

TEST_F(SpeakTextTest, SnippetsComeFromTheLettersOrTheProgramFolder) {
  WriteTestFile((home / "root/prog/som/FLBOASVINDAS.wav").string(),
                TestWavImage(11025, 8, 1, std::vector<std::uint8_t>(300, 99)));
  SpeechDone();
  SpeechInit(3, "c:\\prog\\som");
  EXPECT_TRUE(SoundKeyExists("FLBOASVINDAS"));
  EXPECT_TRUE(SoundKeyExists("_MENOS"));
  EXPECT_FALSE(SoundKeyExists("_NADA"));
  PlaySoundKey("FLBOASVINDAS");
  PlaySoundKey("_NADA");  // missing: nothing is played
  PlaySoundKey("_MENOS");
  auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].bytes[0], 99);
  EXPECT_EQ(letters->Played()[1], "_MENOS");
}

TEST_F(SpeakTextTest, SpellingStopsAtAWaitingKey) {
  ConsoleQueueKey('q');
  SpeakSpelled("abc");
  SpeakText("abc 123");
  EXPECT_TRUE(spoken().empty());
  EXPECT_EQ(ConsoleReadKey(), 'q');
}

TEST_F(SpeakTextTest, BeepDiscardsKeysTypedAheadAndPlaysTheTriangleTone) {
  ConsoleQueueKey('a');
  ConsoleQueueKey('b');
  SpeechBeep();
  EXPECT_FALSE(ConsoleKeyPressed());
  auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 1u);
  ASSERT_EQ(played[0].bytes.size(), 512u);
  const std::uint8_t pattern[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  for (std::size_t i = 0; i + 1 < 512; ++i) ASSERT_EQ(played[0].bytes[i], pattern[i % 8]) << i;
  EXPECT_EQ(played[0].bytes[511], 128);
}

// Rows of beeps (three per fetched message) played back to back stay countable: each beep is a
// whole tone, followed by silence long enough to hear it apart, in fast mode too.
TEST_F(SpeakTextTest, BeepsInARowAreHeardOneByOne) {
  WaveSetFastMode(true);
  SpeechBeeps(3);
  SpeechBeeps(3);
  std::vector<std::uint8_t> sound;
  for (const auto& block : AudioOutPlayed()) {
    ASSERT_EQ(block.rate, 11025);
    sound.insert(sound.end(), block.bytes.begin(), block.bytes.end());
  }
  // A tone runs from one sounding sample to the last one less than a pattern period after it
  // (its own 128 samples, one in eight, do not end it); the silence between tones is a gap.
  std::vector<std::size_t> tones, gaps;  // lengths in samples
  std::size_t toneStart = 0, lastSounding = 0;
  bool inTone = false;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    if (sound[i] == 128) continue;
    if (inTone && i - lastSounding > 8) {
      tones.push_back(lastSounding + 1 - toneStart);
      gaps.push_back(i - lastSounding - 1);
      inTone = false;
    }
    if (!inTone) toneStart = i;
    inTone = true;
    lastSounding = i;
  }
  if (inTone) tones.push_back(lastSounding + 1 - toneStart);
  ASSERT_EQ(tones.size(), 6u);
  for (std::size_t tone : tones) EXPECT_GE(tone, 500u);
  ASSERT_EQ(gaps.size(), 5u);
  for (std::size_t gap : gaps) EXPECT_GE(gap, 11025u / 10);  // at least 100 ms between two beeps
}

TEST_F(SpeakTextTest, ClickIsNoiseThenSilenceAndPlaysEvenInFastMode) {
  WaveSetFastMode(true);
  SpeechClick();
  EXPECT_TRUE(WaveFastMode());
  auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 1u);
  ASSERT_EQ(played[0].bytes.size(), 256u);
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_GE(played[0].bytes[i], 128);
    EXPECT_LE(played[0].bytes[i], 187);
  }
  for (std::size_t i = 64; i < 256; ++i) EXPECT_EQ(played[0].bytes[i], 128);
}

TEST_F(SpeakTextTest, TelephoneTonesSkipOtherCharactersAndKeepTheRaisedRate) {
  WaveSetRaiseRate(true);
  PlayDtmf("1*#a");
  EXPECT_EQ(spoken(), (Entries{"dtmf_1", "dtmf_X", "dtmf_#"}));
  for (const auto& block : AudioOutPlayed()) EXPECT_EQ(block.rate, 11025);
  EXPECT_TRUE(WaveRaiseRate());
}

TEST_F(SpeakTextTest, ReadKeySpokenSaysTheTimeForF8AndEchoesTheNextKey) {
  for (std::uint8_t byte : {std::uint8_t{222}, std::uint8_t{0}, std::uint8_t{66}, std::uint8_t{'a'}})
    ConsoleQueueKey(byte);
  std::uint8_t character = 0, extended = 0;
  ReadKeySpoken(character, extended);
  EXPECT_EQ(character, 'a');
  EXPECT_EQ(extended, 32);
  Entries entries = spoken();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), "_97");
  EXPECT_TRUE(std::find_if(entries.begin(), entries.end(), [](const std::string& e) {
                return e == "_hora" || e == "_horas";
              }) != entries.end());

  // An extended key is returned unspoken; AltGr+Q arrives as 0, 16 and the character.
  for (std::uint8_t byte : {std::uint8_t{0}, std::uint8_t{72}, std::uint8_t{0}, std::uint8_t{16},
                            std::uint8_t{'@'}})
    ConsoleQueueKey(byte);
  SpeechTraceStart();
  ReadKeySpoken(character, extended);
  EXPECT_EQ(character, 0);
  EXPECT_EQ(extended, 72);
  EXPECT_TRUE(spoken().empty());
  ReadKeySpoken(character, extended);
  EXPECT_EQ(character, '@');
  EXPECT_EQ(extended, 16);
}

TEST_F(SpeakTextTest, ReadKeyEchoedSpeaksTheByteWithoutWaiting) {
  ConsoleQueueKey('b');
  EXPECT_EQ(ReadKeyEchoed(), 'b');
  EXPECT_EQ(spoken(), (Entries{"_98"}));
}

// On the sound card (SDL's dummy driver, real time) a key cuts speech short.
class SpeechDeviceTest : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    WaveFinish();
    AudioOutUseInstant(false);
  }
};

TEST_F(SpeechDeviceTest, KeyPressSilencesSpeechWithinABufferAndStaysQueued) {
  WriteTestFile(lettersFolder() + "/_37.wav", TestWavImage(11025, 8, 1, std::vector<std::uint8_t>(11025 * 3, 90)));
  std::chrono::steady_clock::time_point pressed;
  ConsoleOpen();  // the key is typed into the program's window
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pressed = std::chrono::steady_clock::now();
    PressKey(SDLK_z);
  });
  auto started = std::chrono::steady_clock::now();
  SpeakText("%");
  auto returned = std::chrono::steady_clock::now();
  typist.join();
  EXPECT_GE(returned - started, std::chrono::milliseconds(190));
  EXPECT_LT(returned - pressed, std::chrono::milliseconds(30));
  auto events = AudioOutEvents();
  EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                          [](const AudioOutEvent& e) { return e.kind == AudioOutEventKind::Reset; }));
  EXPECT_FALSE(SpeechBusy());
  EXPECT_EQ(ConsoleReadKey(), 'z');
}

}  // namespace

namespace {

class SpeechStartTest : public VoiceTest {};

TEST_F(SpeechStartTest, VoiceThatCannotStartShowsTheErrorWaitsForEnterAndEndsTheProgram) {
  SpeechDone();
  SuiteIniWrite("TRADUTOR", "DIRDIFONES", "c:\\sem\\voz");
  SuiteIniWrite("SINTETIZADOR", "DIFONES3", "VOZTESTE");
  PressKey(SDLK_RETURN);
  EXPECT_EQ(RunFlow([] { SpeechInit(3, ""); }), 0);
  EXPECT_EQ(ScreenLine(1), "Erro de inicializa\xe7\xe3o: 1");
  EXPECT_EQ(ScreenLine(2), "Banco de dados de voz: VOZTESTE");
}

}  // namespace
