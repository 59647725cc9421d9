// The engine dispatch: one table of the five operations per engine, chosen by the kind, and the
// null engine that tests put in place of all of them.

#include "tradutor/engine.h"

#include <cassert>

#include "console/keyboard.h"
#include "tradutor/portug/tts.h"
#include "tradutor/sapi4_speechd.h"
#include "tradutor/sapi5_espeak.h"

namespace {

constexpr int initialKind = 5;
constexpr unsigned startPollMilliseconds = 50;

struct Engine {
  const char* name;
  bool (*start)(int voice, int rate, int pitch, const std::string& outputFile);
  void (*speak)(const std::string& text);
  bool (*busy)(bool queuedOnly);
  void (*stop)();
  void (*finish)();
};

// ---- the suite's own Portuguese voice ----

bool portugBusy(bool) { return TtsBusy(); }

const Engine portugEngine{"portug", TtsStart, TtsSpeak, portugBusy, TtsStop, TtsFinish};

// ---- the speech service ----

const Engine speechdEngine{"speech-dispatcher", Sapi4Start, Sapi4Speak, Sapi4Busy, Sapi4Stop,
                           Sapi4Finish};

// ---- espeak-ng, for both bindings: they behave alike and a run uses only one ----

bool sapi5Busy(bool) { return Sapi5Busy(); }

const Engine espeakEngine{"espeak-ng", Sapi5Start, Sapi5Speak, sapi5Busy, Sapi5Stop, Sapi5Finish};
const Engine espeakSecondEngine{"espeak-ng 54", Sapi5Start, Sapi5Speak, sapi5Busy, Sapi5Stop,
                                Sapi5Finish};

// ---- the null engine: speaks nothing, remembers what it was handed ----

bool nullChosen = false;
std::vector<std::string> nullCalls;
int nullBusyPolls = 0;
bool nullFailStarts = false;

bool nullStart(int voice, int rate, int pitch, const std::string& outputFile) {
  nullCalls.push_back("start " + std::to_string(voice) + ' ' + std::to_string(rate) + ' ' +
                      std::to_string(pitch) + ' ' + outputFile);
  return !nullFailStarts;
}

void nullSpeak(const std::string& text) { nullCalls.push_back("speak " + text); }

bool nullBusy(bool) {
  if (nullBusyPolls == 0) return false;
  --nullBusyPolls;
  return true;
}

void nullStop() {
  nullBusyPolls = 0;
  nullCalls.emplace_back("stop");
}

void nullFinish() { nullCalls.emplace_back("finish"); }

const Engine nullEngine{"null", nullStart, nullSpeak, nullBusy, nullStop, nullFinish};

int activeKind = initialKind;

const Engine& engineOf(int kind) {
  switch (kind) {
    case 3: return portugEngine;
    case 4: return speechdEngine;
    case 54: return espeakSecondEngine;
    default: return espeakEngine;
  }
}

const Engine& active() { return nullChosen ? nullEngine : engineOf(activeKind); }

}  // namespace

int EngineKind() { return activeKind; }

bool EngineStart(int voice, int rate, int pitch, int kind, const std::string& outputFile) {
  activeKind = kind;
  if (!active().start(voice, rate, pitch, outputFile)) return false;
  // An engine may greet or still be settling: the caller's first words wait for it.
  while (EngineBusy(true)) ConsoleDelay(startPollMilliseconds);
  return true;
}

void EngineSpeak(const std::string& text) { active().speak(text); }

bool EngineBusy(bool queuedOnly) {
  ConsolePumpMessages();
  return active().busy(queuedOnly);
}

void EngineStop() { active().stop(); }

void EngineFinish() { active().finish(); }

std::string EngineName(int kind) { return engineOf(kind).name; }

void EngineUseNull(bool on) {
  nullChosen = on;
  nullCalls.clear();
  nullBusyPolls = 0;
  nullFailStarts = false;
}

std::vector<std::string> EngineNullCalls() { return nullCalls; }

void EngineNullScript(int polls, bool failStarts) {
  assert(polls >= 0);
  nullBusyPolls = polls;
  nullFailStarts = failStarts;
}
