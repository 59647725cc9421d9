/*
 * Plays the user for the widget tests. Press, Type and AtKeyWait append steps to one script, and
 * the console's key-wait hook takes from it each time a widget waits, running due checks and then
 * sending one key as SDL input. What the widget says is read back from the speech trace, and what
 * it draws from the console's cells. The script and the timings are globals, so SetUp resets them
 * for each test, and steps must be queued before the widget runs.
 */
#include "harness.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "audio/wave.h"
#include "console/window.h"
#include "platform/audio_out.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "speech/speech.h"
#include "support/sound_fixture.h"

namespace widgets_test {
namespace {

using Clock = std::chrono::steady_clock;

// The keys to hand over, and checks to run before some of them.
struct Step {
  Key key;
  // When this is set the step is a check and its key is ignored.
  std::function<void()> check;
};
std::deque<Step> script;
std::vector<double> keyTimes;
Clock::time_point handedOver;
// True from the moment a key is handed over until the next wait, so the first wait of a test
// records no time.
bool timing = false;

struct ExtendedKey {
  std::uint8_t code;
  SDL_Keycode key;
  unsigned modifiers;
};
// Maps an extended key code to the SDL key and the modifiers that produce it; send adds modifiers
// held by the test on top.
constexpr ExtendedKey extendedKeys[] = {
    {59, SDLK_F1, 0},          {60, SDLK_F2, 0},          {61, SDLK_F3, 0},
    {62, SDLK_F4, 0},          {63, SDLK_F5, 0},          {64, SDLK_F6, 0},
    {65, SDLK_F7, 0},          {66, SDLK_F8, 0},          {67, SDLK_F9, 0},
    {68, SDLK_F10, 0},         {69, SDLK_F11, 0},         {70, SDLK_F12, 0},
    {94, SDLK_F1, KMOD_LCTRL}, {95, SDLK_F2, KMOD_LCTRL}, {96, SDLK_F3, KMOD_LCTRL},
    {97, SDLK_F4, KMOD_LCTRL}, {98, SDLK_F5, KMOD_LCTRL}, {99, SDLK_F6, KMOD_LCTRL},
    {100, SDLK_F7, KMOD_LCTRL}, {101, SDLK_F8, KMOD_LCTRL}, {102, SDLK_F9, KMOD_LCTRL},
    {103, SDLK_F10, KMOD_LCTRL}, {104, SDLK_F11, KMOD_LCTRL}, {105, SDLK_F12, KMOD_LCTRL},
    {71, SDLK_HOME, 0},        {72, SDLK_UP, 0},          {73, SDLK_PAGEUP, 0},
    {75, SDLK_LEFT, 0},        {77, SDLK_RIGHT, 0},       {79, SDLK_END, 0},
    {80, SDLK_DOWN, 0},        {81, SDLK_PAGEDOWN, 0},    {82, SDLK_INSERT, 0},
    {83, SDLK_DELETE, 0},      {119, SDLK_HOME, KMOD_LCTRL}, {113, SDLK_UP, KMOD_LCTRL},
    {132, SDLK_PAGEUP, KMOD_LCTRL}, {115, SDLK_LEFT, KMOD_LCTRL}, {116, SDLK_RIGHT, KMOD_LCTRL},
    {117, SDLK_END, KMOD_LCTRL}, {114, SDLK_DOWN, KMOD_LCTRL}, {118, SDLK_PAGEDOWN, KMOD_LCTRL},
    {254, SDLK_INSERT, KMOD_LSHIFT}, {255, SDLK_INSERT, KMOD_LCTRL},
};

void send(const Key& key) {
  unsigned modifiers = (key.held.shift ? KMOD_LSHIFT : 0) | (key.held.ctrl ? KMOD_LCTRL : 0) |
                       (key.held.alt ? KMOD_LALT : 0);
  if (key.extended) {
    // Code 120 is the digit 1 and 128 the digit 9; 129 is 0, which needs its own case because
    // SDLK_0 comes before SDLK_1.
    if (key.code >= 120 && key.code <= 129) {  // Ctrl+Alt with a digit
      PressKey(key.code == 129 ? SDLK_0 : SDLK_1 + (key.code - 120), modifiers | KMOD_LCTRL | KMOD_LALT);
      return;
    }
    const auto* found = std::find_if(std::begin(extendedKeys), std::end(extendedKeys),
                                     [&](const ExtendedKey& e) { return e.code == key.code; });
    ASSERT_NE(found, std::end(extendedKeys)) << "no key gives the extended code " << int(key.code);
    PressKey(found->key, modifiers | found->modifiers);
    return;
  }
  const std::uint8_t c = key.code;
  // Backspace, Tab, Ctrl+Enter and Enter have the codes 8, 9, 10 and 13, which the range below
  // would otherwise send as Ctrl+H, I, J and M.
  switch (c) {
    case 8: PressKey(SDLK_BACKSPACE, modifiers); return;
    case 9: PressKey(SDLK_TAB, modifiers); return;
    case 10: PressKey(SDLK_RETURN, modifiers | KMOD_LCTRL); return;
    case 13: PressKey(SDLK_RETURN, modifiers); return;
    case 27: PressKey(SDLK_ESCAPE, modifiers); return;
    case 28: PressKey(SDLK_BACKSLASH, modifiers | KMOD_LCTRL); return;
    case 127: PressKey(SDLK_BACKSPACE, modifiers | KMOD_LCTRL); return;
    default: break;
  }
  // The control code is the letter's place in the alphabet: 25 is sent as Ctrl+Y.
  if (c >= 1 && c <= 26) {
    PressKey(SDLK_a + (c - 1), modifiers | KMOD_LCTRL);
  } else if (c >= 'A' && c <= 'Z') {
    // SDL names letter keys by their lower-case character, so a capital is that key with Shift.
    PressKey(SDLK_a + (c - 'A'), modifiers | KMOD_LSHIFT);
  } else if (c >= 32 && c < 127) {
    PressKey(static_cast<SDL_Keycode>(c), modifiers);
  } else {
    // Bytes from 128 up have no key of their own here and arrive as typed text, converted to
    // UTF-8.
    TypeText(Utf8FromCp1252(std::string(1, static_cast<char>(c))));
  }
}

// Thrown to leave the widget's input loop, which would otherwise never end.
struct KeysRanOut {};

// The user's next key, once the widget waits for it.
void handOverNextKey() {
  const auto now = Clock::now();
  // The time from handing over the previous key to this wait is how long the widget took to deal
  // with it. A key that closes the widget gets an entry only if something waits for a key again
  // later.
  if (timing) keyTimes.push_back(std::chrono::duration<double, std::milli>(now - handedOver).count());
  timing = false;
  while (!script.empty() && script.front().check) {
    // The check is moved out and its step removed before it runs, so it may queue further steps
    // itself without disturbing the loop.
    const auto check = std::move(script.front().check);
    script.pop_front();
    check();
  }
  if (script.empty()) {
    // The widget waits for a key the test did not give: it would wait for ever.
    ADD_FAILURE() << "the widget waits for a key after the last one given";
    throw KeysRanOut{};
  }
  const Key key = script.front().key;
  script.pop_front();
  // The clock starts before the key is sent, so the sending counts towards its time.
  handedOver = Clock::now();
  timing = true;
  send(key);
}

}  // namespace

void Press(std::initializer_list<Key> keys) {
  for (const Key& key : keys) script.push_back(Step{key, nullptr});
}

void Type(std::string_view text) {
  for (char c : text) script.push_back(Step{Ch(static_cast<std::uint8_t>(c)), nullptr});
}

// Keeps its place among the keys: the check runs at the first wait after the keys queued before it
// have been handed over.
void AtKeyWait(std::function<void()> check) { script.push_back(Step{Key{}, std::move(check)}); }

// Sends the keys at once instead of queueing them, so they are typed before the widget asks, and
// they add no entries to KeyTimes.
void PressAhead(std::initializer_list<Key> keys) {
  for (const Key& key : keys) send(key);
}

std::vector<double> KeyTimes() { return keyTimes; }

// Turns the speech trace into short items: "sound _65" becomes "char:A", "sound _FON65" becomes
// "key:_FON65" and "text Nome" becomes "text:Nome". Entries of other kinds are left out.
std::vector<std::string> Said() {
  std::vector<std::string> said;
  for (const std::string& entry : SpeechTrace()) {
    if (entry.starts_with("text ")) {
      said.push_back("text:" + entry.substr(5));
    } else if (entry.starts_with("sound _") && entry.size() > 7 &&
               std::all_of(entry.begin() + 7, entry.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      said.push_back("char:" + std::string(1, static_cast<char>(std::stoi(entry.substr(7)))));
    } else if (entry.starts_with("sound ")) {
      said.push_back("key:" + entry.substr(6));
    } else if (entry == "beep" || entry == "click") {
      said.push_back(entry);
    }
  }
  return said;
}

void ClearSaid() {
  SpeechTraceStart();  // starting empties it
}

int Count(const std::vector<std::string>& said, std::string_view item) {
  return static_cast<int>(std::count(said.begin(), said.end(), item));
}

// The letters must follow one another directly; a beep or text between them breaks the match. An
// empty word is found in every list that isn't empty.
bool Spelled(const std::vector<std::string>& said, std::string_view word) {
  std::vector<std::string> letters;
  for (char c : word) letters.push_back("char:" + std::string(1, c));
  return std::search(said.begin(), said.end(), letters.begin(), letters.end()) != said.end();
}

std::string Row(int row) { return ScreenRow(row); }

std::string Clipboard() {
  // The clipboard holds UTF-8 with its line ends; compare in Windows-1252.
  char* text = SDL_GetClipboardText();
  std::string value = text ? Cp1252FromUtf8(text) : std::string();
  // The text SDL returns belongs to the caller and must be released with SDL_free.
  SDL_free(text);
  return value;
}

void SetClipboard(std::string_view text) { ConsoleCopyText(text); }

// Neighbouring cells differ in both letter and attribute, and each row is shifted by 7 letters
// against the one above, so a cell that was overwritten or moved by a column or row shows up in a
// comparison.
void FillScreen() {
  for (int row = 1; row <= ConsoleRows; ++row)
    for (int column = 1; column <= ConsoleColumns; ++column)
      ConsolePutCell(column, row, static_cast<std::uint8_t>('A' + (row * 7 + column) % 26),
                     static_cast<std::uint8_t>((row * 13 + column * 5) % 256));
}

// Stores the cells row by row; ChangedOutside relies on this order for its index.
Cells Snapshot() {
  Cells cells;
  for (int row = 1; row <= ConsoleRows; ++row) {
    for (int column = 1; column <= ConsoleColumns; ++column) {
      cells.characters.push_back(ConsoleCharAt(column, row));
      cells.attributes.push_back(ConsoleAttrAt(column, row));
    }
  }
  return cells;
}

// The rectangle's edges are 1-based and belong to it. Each changed cell outside is given as
// "column,row", so a failed comparison shows where the widget drew.
std::vector<std::string> ChangedOutside(const Cells& before, int left, int top, int right, int bottom) {
  const Cells now = Snapshot();
  std::vector<std::string> changed;
  for (int row = 1; row <= ConsoleRows; ++row) {
    for (int column = 1; column <= ConsoleColumns; ++column) {
      if (column >= left && column <= right && row >= top && row <= bottom) continue;
      const auto i = static_cast<std::size_t>((row - 1) * ConsoleColumns + column - 1);
      if (now.characters[i] != before.characters[i] || now.attributes[i] != before.attributes[i])
        changed.push_back(std::to_string(column) + "," + std::to_string(row));
    }
  }
  return changed;
}

void WidgetTest::SetUp() {
  FlowTest::SetUp();
  AudioOutUseInstant(true);
  // A recording for every character, so each spoken character is traced by its code.
  const std::string letters = NativePath("c:\\kalimu\\som\\letras");
  const std::vector<std::uint8_t> silence = TestWavImage(11025, 8, 1, std::vector<std::uint8_t>(8, 128));
  for (int code = 32; code <= 255; ++code) WriteTestFile(letters + "/_" + std::to_string(code) + ".wav", silence);
  WriteTestFile(letters + "/_FON65.wav", silence);
  ConsoleOpen();
  ConsoleClearScreen();
  // Keys left by an earlier test whose widget closed early must not reach this one.
  script.clear();
  keyTimes.clear();
  timing = false;
  ConsoleSetKeyWaitHook(handOverNextKey);
  // Tracing starts last, so the record holds nothing from the set-up.
  SpeechTraceStart();
}

void WidgetTest::TearDown() {
  // The hook goes first, so nothing during the clean-up can take steps from the script; the base
  // class is torn down last because its SetUp ran first.
  ConsoleSetKeyWaitHook(nullptr);
  SpeechTraceStop();
  FlushKeys();
  WaveFinish();
  FlowTest::TearDown();
}

}  // namespace widgets_test
