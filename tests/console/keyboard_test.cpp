#include <SDL2/SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "console/window.h"
#include "platform/screen.h"
#include "platform/sound_player.h"
#include "support/flow.h"

namespace {

class Keyboard : public FlowTest {};

std::vector<int> queuedBytes() {
  std::vector<int> bytes;
  while (ConsoleKeyPressed()) bytes.push_back(ConsoleReadKey());
  return bytes;
}

using Bytes = std::vector<int>;

TEST_F(Keyboard, KeysGiveThePcConsoleCodes) {
  const struct {
    const char* name;
    SDL_Keycode key;
    unsigned modifiers;
    Bytes expected;
  } cases[] = {
      {"F1", SDLK_F1, 0, {0, 59}},
      {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, {0, 94}},
      {"Shift+F1", SDLK_F1, KMOD_LSHIFT, {0, 59}},
      {"F12", SDLK_F12, 0, {0, 70}},
      {"Ctrl+F12", SDLK_F12, KMOD_RCTRL, {0, 105}},
      {"Shift+Insert", SDLK_INSERT, KMOD_LSHIFT, {0, 254}},
      {"Ctrl+Insert", SDLK_INSERT, KMOD_LCTRL, {0, 255}},
      {"Delete", SDLK_DELETE, 0, {0, 83}},
      {"Ctrl+Delete", SDLK_DELETE, KMOD_LCTRL, {0, 83}},
      {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, {0, 119}},
      {"Ctrl+End", SDLK_END, KMOD_LCTRL, {0, 117}},
      {"Ctrl+Page Up", SDLK_PAGEUP, KMOD_LCTRL, {0, 132}},
      {"Ctrl+Page Down", SDLK_PAGEDOWN, KMOD_LCTRL, {0, 118}},
      {"Ctrl+Up", SDLK_UP, KMOD_LCTRL, {0, 113}},
      {"Ctrl+Right", SDLK_RIGHT, KMOD_LCTRL, {0, 116}},
      {"Down", SDLK_DOWN, 0, {0, 80}},
      {"keypad 8 without Num Lock", SDLK_KP_8, 0, {0, 72}},
      {"Enter", SDLK_RETURN, 0, {13}},
      {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, {10}},
      {"Backspace", SDLK_BACKSPACE, 0, {8}},
      {"Ctrl+Backspace", SDLK_BACKSPACE, KMOD_LCTRL, {127}},
      {"Esc", SDLK_ESCAPE, 0, {27}},
      {"Tab", SDLK_TAB, 0, {9}},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, {1}},
      {"Ctrl+Z", SDLK_z, KMOD_LCTRL, {26}},
      {"Ctrl+\\", SDLK_BACKSLASH, KMOD_LCTRL, {28}},
      {"Ctrl+1 types nothing", SDLK_1, KMOD_LCTRL, {}},
      {"Ctrl+Alt+A", SDLK_a, KMOD_LCTRL | KMOD_LALT, {0, 30}},
      {"Ctrl+Alt+M", SDLK_m, KMOD_LCTRL | KMOD_LALT, {0, 50}},
      {"Ctrl+Alt+1", SDLK_1, KMOD_LCTRL | KMOD_LALT, {0, 120}},
      {"Ctrl+Alt+9", SDLK_9, KMOD_LCTRL | KMOD_LALT, {0, 128}},
      {"Ctrl+Alt+0", SDLK_0, KMOD_LCTRL | KMOD_LALT, {0, 129}},
      {"Ctrl+Alt+F1", SDLK_F1, KMOD_LCTRL | KMOD_LALT, {0, 94}},
      {"Ctrl+Super+F1 stands for Ctrl+Alt+F1", SDLK_F1, KMOD_LCTRL | KMOD_LGUI, {0, 94}},
      {"Ctrl+Super+A", SDLK_a, KMOD_LCTRL | KMOD_LGUI, {0, 30}},
      {"Super+F1 alone", SDLK_F1, KMOD_LGUI, {0, 59}},
      {"F10 is a system key", SDLK_F10, 0, {}},
      {"Ctrl+F10", SDLK_F10, KMOD_LCTRL, {0, 103}},
      {"Alt+A is a system key", SDLK_a, KMOD_LALT, {}},
      {"Alt+F1 is a system key", SDLK_F1, KMOD_LALT, {}},
      {"Alt+Left", SDLK_LEFT, KMOD_LALT, {0, 75}},
      {"Alt+Right", SDLK_RIGHT, KMOD_RALT, {0, 77}},
      {"AltGr+Q without a character", SDLK_q, KMOD_MODE, {0, 16}},
      {"plain letter", SDLK_a, 0, {'a'}},
      {"Shift+letter", SDLK_a, KMOD_LSHIFT, {'A'}},
  };
  for (const auto& c : cases) {
    PressKey(c.key, c.modifiers);
    EXPECT_EQ(queuedBytes(), c.expected) << c.name;
  }
}

TEST_F(Keyboard, TypedTextArrivesInWindows1252) {
  TypeText("a\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93Z");  // a, e acute, euro sign, check mark, Z
  EXPECT_EQ(queuedBytes(), (Bytes{'a', 0xE9, 0x80, 'Z'}));  // the check mark has no code: dropped
  // The third-level shift types the layout's character instead of giving an Alt code.
  KeyDown(SDLK_q, KMOD_MODE);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "/");
  SDL_PushEvent(&text);
  KeyUp(SDLK_q, KMOD_MODE);
  EXPECT_EQ(queuedBytes(), (Bytes{'/'}));
}

TEST_F(Keyboard, ModifiersStayWithTheirKeys) {
  PressKey(SDLK_HOME, KMOD_LSHIFT);
  PressKey(SDLK_HOME);
  PressKey(SDLK_a, KMOD_LCTRL | KMOD_LALT);
  ASSERT_TRUE(ConsoleKeyPressed());
  EXPECT_EQ(ConsoleReadKey(), 0);
  EXPECT_TRUE(ConsoleKeyModifiers().shift);
  EXPECT_EQ(ConsoleReadKey(), 71);
  EXPECT_TRUE(ConsoleKeyModifiers().shift);
  EXPECT_EQ(ConsoleReadKey(), 0);
  EXPECT_FALSE(ConsoleKeyModifiers().shift);
  ConsoleReadKey();
  ConsoleReadKey();
  EXPECT_TRUE(ConsoleKeyModifiers().ctrl);
  EXPECT_TRUE(ConsoleKeyModifiers().alt);
}

TEST_F(Keyboard, AFullQueueDropsWholeKeys) {
  for (int i = 0; i < 65; ++i) PressKey(SDLK_a + i % 26);
  Bytes bytes = queuedBytes();
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes.back(), 'a' + 63 % 26);  // the 65th was lost

  for (int i = 0; i < 63; ++i) ConsoleQueueKey('x');
  PressKey(SDLK_F1);  // two bytes do not fit: neither is queued
  PressKey(SDLK_b);   // one still does
  bytes = queuedBytes();
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes[62], 'x');
  EXPECT_EQ(bytes[63], 'b');
  EXPECT_EQ(ConsoleKeyPressed(), false);
}

TEST_F(Keyboard, PeekShowsTheFirstTwoBytes) {
  PressKey(SDLK_F2);
  ASSERT_TRUE(ConsoleKeyPressed());
  std::uint8_t first = 1, second = 1;
  ConsolePeekKey(first, second);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 60);
  queuedBytes();
  ConsoleQueueKey('q');
  ConsolePeekKey(first, second);
  EXPECT_EQ(first, 'q');
  EXPECT_EQ(second, 0);
}

void chord(std::initializer_list<SDL_Keycode> keys) {
  for (SDL_Keycode key : keys) KeyDown(key);
  for (SDL_Keycode key : keys) KeyUp(key);
}

TEST_F(Keyboard, BrailleModeOneTypesTheCells) {
  WriteSetting("BRAILLE", "MODO", "1");
  ConsoleOpen();
  EXPECT_EQ(ConsoleBrailleKeyboard(), 1);
  chord({SDLK_f, SDLK_d});
  chord({SDLK_f});
  chord({SDLK_SPACE, SDLK_f, SDLK_s, SDLK_j});  // space with the cell of "m": Enter
  chord({SDLK_SPACE, SDLK_f, SDLK_d, SDLK_k});  // space with the cell of "h": backspace
  chord({SDLK_SPACE});
  chord({SDLK_g});  // a letter that is no chord key, nothing held: the empty cell
  PressKey(SDLK_d, KMOD_LALT);  // a system key: nothing at all
  chord({SDLK_d, SDLK_j, SDLK_k, SDLK_l});       // dots 2 4 5 6: "w"
  chord({SDLK_f, SDLK_d, SDLK_s, SDLK_j, SDLK_k, SDLK_l});  // all six: e acute
  EXPECT_EQ(queuedBytes(), (Bytes{'b', 'a', 13, 8, ' ', ' ', 'w', 0xE9}));

  // Typed letters that reach the console as text too are the chord's, not characters.
  TypeText("fd k");
  EXPECT_EQ(queuedBytes(), (Bytes{'a', ',', ' ', '~'}));
  // Keys that are not letters still work as always.
  PressKey(SDLK_F1);
  PressKey(SDLK_RETURN);
  EXPECT_EQ(queuedBytes(), (Bytes{0, 59, 13}));
  // A chord is read only when its last key goes up.
  KeyDown(SDLK_f);
  KeyDown(SDLK_d);
  KeyUp(SDLK_f);
  EXPECT_EQ(queuedBytes(), Bytes{});
  KeyUp(SDLK_d);
  EXPECT_EQ(queuedBytes(), Bytes{'b'});
}

TEST_F(Keyboard, BrailleModeTwoAppliesTheBrazilianRules) {
  WriteSetting("BRAILLE", "MODO", "2");
  ConsoleOpen();
  const SDL_Keycode numberSign[] = {SDLK_s, SDLK_j, SDLK_k, SDLK_l};
  const auto sign = [&](std::initializer_list<SDL_Keycode> keys) { chord(keys); };
  sign({numberSign[0], numberSign[1], numberSign[2], numberSign[3]});
  chord({SDLK_f});          // a -> 1
  chord({SDLK_f, SDLK_d});  // b -> 2
  chord({SDLK_d, SDLK_j, SDLK_k});  // j -> 0
  chord({SDLK_k});          // "~" ends the number mode and is kept
  chord({SDLK_f});          // a again
  EXPECT_EQ(queuedBytes(), (Bytes{'1', '2', '0', '~', 'a'}));

  chord({SDLK_j, SDLK_l});  // capital sign
  chord({SDLK_f});
  chord({SDLK_f});
  EXPECT_EQ(queuedBytes(), (Bytes{'A', 'a'}));

  chord({SDLK_j, SDLK_l});
  chord({SDLK_j, SDLK_l});  // twice: caps lock
  chord({SDLK_f});
  chord({SDLK_f, SDLK_d});
  chord({SDLK_s});          // dot 3 is the full stop
  chord({SDLK_f, SDLK_k, SDLK_l});  // dots 1 5 6 is the at sign
  chord({SDLK_f});
  chord({SDLK_SPACE});      // the space bar ends caps lock
  chord({SDLK_f});
  EXPECT_EQ(queuedBytes(), (Bytes{'A', 'B', '.', '@', 'A', ' ', 'a'}));

  chord({SDLK_s, SDLK_j, SDLK_k, SDLK_l});
  KeyUp(SDLK_TAB);  // releasing a key that is neither letter nor space ends number mode
  chord({SDLK_f});
  chord({SDLK_j, SDLK_l});
  chord({SDLK_j, SDLK_l});
  KeyUp(SDLK_f, KMOD_LCTRL);  // any key released with Ctrl ends caps lock
  chord({SDLK_f});
  EXPECT_EQ(queuedBytes(), (Bytes{'a', 'a'}));
}

TEST_F(Keyboard, CtrlAltF11AndF12SwitchTheBrailleKeyboard) {
  ConsoleOpen();
  EXPECT_EQ(ConsoleBrailleKeyboard(), 0);
  const struct {
    SDL_Keycode key;
    int mode;
  } steps[] = {{SDLK_F11, 1}, {SDLK_F11, 2}, {SDLK_F11, 1}, {SDLK_F12, 0}, {SDLK_F11, 1}};
  for (const auto& step : steps) {
    PressKey(step.key, KMOD_LCTRL | KMOD_LGUI);
    EXPECT_EQ(queuedBytes(), Bytes{});
    EXPECT_EQ(ConsoleBrailleKeyboard(), step.mode);
  }
  ConsoleSetBrailleKeyboard(7);  // above 2 counts as 1
  EXPECT_EQ(ConsoleBrailleKeyboard(), 1);
}

TEST_F(Keyboard, ReadLineKeepsRoomForTheLineEnd) {
  // Typed in bursts that the 64-byte queue can hold, as a person types.
  TypeText(std::string(60, 'x'));
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TypeText(std::string(60, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TypeText(std::string(10, 'x'));
    PressKey(SDLK_RETURN);
  });
  std::string line;
  int length = 0;
  EXPECT_EQ(RunFlow([&] { length = ConsoleReadLine(line, 128); }), FlowReturned);
  typist.join();
  EXPECT_EQ(length, 128);
  EXPECT_EQ(line, std::string(126, 'x') + "\r\n");
  EXPECT_EQ(ScreenLine(1), std::string(80, 'x'));
  EXPECT_EQ(ScreenLine(2), std::string(46, 'x'));
  EXPECT_EQ(ConsoleWhereY(), 3);

  TypeText("abc");
  PressKey(SDLK_BACKSPACE);
  PressKey(SDLK_F1);  // an extended key is no part of the line
  PressKey(SDLK_LEFT);
  TypeText("d");
  PressKey(SDLK_RETURN);
  PressKey(SDLK_BACKSPACE);  // nothing stored: nothing erased
  PressKey(SDLK_RETURN);
  TypeText("abcdef");
  PressKey(SDLK_RETURN);
  std::string second, empty, small;
  EXPECT_EQ(RunFlow([&] {
              EXPECT_EQ(ConsoleReadLine(second, 128), 5);
              EXPECT_EQ(ConsoleReadLine(empty, 128), 2);
              EXPECT_EQ(ConsoleReadLine(small, 5), 5);
            }),
            FlowReturned);
  EXPECT_EQ(second, "abd\r\n");
  EXPECT_EQ(empty, "\r\n");
  EXPECT_EQ(small, "abc\r\n");
  EXPECT_EQ(ScreenLine(3), "abd");
  EXPECT_EQ(ScreenLine(4), "");
  EXPECT_EQ(ScreenLine(5), "abc");
}

TEST_F(Keyboard, ToneImage) {
  const std::vector<std::uint8_t> image = ConsoleToneImage(1000);
  ASSERT_EQ(image.size(), 11071u);
  const auto le32 = [&](std::size_t at) {
    return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | image[at + 3] << 24;
  };
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(std::string(image.begin() + 36, image.begin() + 40), "data");
  EXPECT_EQ(le32(24), 11025);  // samples per second
  EXPECT_EQ(image[22], 1);     // mono
  EXPECT_EQ(image[34], 8);     // bits
  // Period 11 samples: 5 low, 6 high; periods start at k * 11025 div 1000 while 44 + start
  // <= 11025 - 11, so the last is 995 (start 10969) and the data ends at 10980.
  EXPECT_EQ(le32(40), 10980);
  EXPECT_EQ(le32(4), 10980 + 36);
  const std::uint8_t* samples = &image[44];
  for (int i = 0; i < 5; ++i) EXPECT_EQ(samples[i], 96) << i;
  for (int i = 5; i < 11; ++i) EXPECT_EQ(samples[i], 160) << i;
  EXPECT_EQ(samples[11], 96);  // second period starts at 11
  EXPECT_EQ(samples[10969], 96);  // last period
  EXPECT_EQ(samples[10978], 160);
  EXPECT_EQ(samples[10979], 128);  // silence before the first unwritten period
  EXPECT_EQ(samples[10980], 0);

  const std::vector<std::uint8_t> low = ConsoleToneImage(800);  // period 13, last start 10956
  EXPECT_EQ(low[40] | low[41] << 8, 10969);
  EXPECT_EQ(low[44 + 6], 160);
  EXPECT_EQ(low[44 + 5], 96);
  EXPECT_EQ(ConsoleToneImage(0)[40], 0);
  EXPECT_EQ(ConsoleToneImage(20000).size(), 11071u);
}

TEST_F(Keyboard, ToneLoopsUntilStopped) {
  ConsoleTone(800);
  EXPECT_TRUE(SoundPlayerLooping());
  ConsoleTone(400);
  EXPECT_TRUE(SoundPlayerLooping());
  ConsoleToneStop();
  EXPECT_FALSE(SoundPlayerLooping());
}

TEST_F(Keyboard, MessagesFromOtherThreadsReachThePump) {
  static std::atomic<std::intptr_t> doneBlock = -1;
  ConsoleOpen();
  ConsoleSetWaveDoneHandler([](std::intptr_t block) { doneBlock = block; });
  std::thread player([] { ConsolePostWaveDone(7); });
  player.join();
  ConsolePumpMessages();
  EXPECT_EQ(doneBlock, 7);
  ConsoleSetWaveDoneHandler(nullptr);
  ConsolePostWaveDone(9);
  ConsolePumpMessages();
  EXPECT_EQ(doneBlock, 7);

  // A wake-up ends a message wait; a queued key wakes it too.
  std::thread speech([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ConsolePostWakeup(WakeSpeechStop);
  });
  ConsoleWaitMessage();
  speech.join();
  ConsolePumpMessages();
  ConsoleQueueKey('k');
  ConsoleWaitMessage();
  EXPECT_EQ(queuedBytes(), Bytes{'k'});
}

// The waits go on through the keys typed meanwhile (queued at once) and end only for their own
// reason: a delay at its end, a descriptor wait when the descriptor is ready or at its deadline.
TEST_F(Keyboard, DelaysAndDescriptorWaitsTakeKeysAndEndOnlyForTheirOwnReason) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  ConsoleOpen();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);

  std::thread typist([] {
    std::this_thread::sleep_for(100ms);
    PressKey(SDLK_x);
  });
  auto start = Clock::now();
  ConsoleDelay(300);
  EXPECT_GE(Clock::now() - start, 300ms);
  typist.join();
  EXPECT_EQ(queuedBytes(), Bytes{'x'});

  std::thread peer([&] {
    std::this_thread::sleep_for(100ms);
    PressKey(SDLK_y);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(write(ends[1], "!", 1), 1);
  });
  start = Clock::now();
  EXPECT_TRUE(ConsoleWaitReady(ends[0], false, start + 60s));
  EXPECT_GE(Clock::now() - start, 300ms) << "the key did not end the wait";
  EXPECT_LT(Clock::now() - start, 30s);
  peer.join();
  EXPECT_EQ(queuedBytes(), Bytes{'y'});

  char byte = 0;
  ASSERT_EQ(read(ends[0], &byte, 1), 1);
  start = Clock::now();
  EXPECT_FALSE(ConsoleWaitReady(ends[0], false, start + 150ms));
  EXPECT_GE(Clock::now() - start, 150ms);
  close(ends[0]);
  close(ends[1]);
}

// A voice may start before the window has appeared: looking for a key pumps the sound's
// notices without opening the window; waiting for a key opens it.
TEST_F(Keyboard, LookingForAKeyLeavesTheWindowForTheFirstRead) {
  static std::atomic<std::intptr_t> doneBlock = -1;
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);  // as opening the sound device does
  ConsoleSetWaveDoneHandler([](std::intptr_t block) { doneBlock = block; });
  std::thread player([] { ConsolePostWaveDone(3); });
  player.join();
  EXPECT_FALSE(ConsoleKeyPressed());
  EXPECT_EQ(doneBlock, 3);
  EXPECT_FALSE(ScreenIsOpen());
  ConsoleSetWaveDoneHandler(nullptr);

  ConsoleQueueKey('k');
  EXPECT_EQ(ConsoleReadKey(), 'k');
  EXPECT_TRUE(ScreenIsOpen());
}

TEST_F(Keyboard, FocusAndMouseReachTheirSlots) {
  static int lastButton = -1, lastWheel = 0, focusCalls = 0;
  ConsoleSetMouseHandler([](int button, int wheel) {
    lastButton = button;
    lastWheel = wheel;
    return true;
  });
  ConsoleSetFocusHandler([](bool, bool) { ++focusCalls; });
  PushFocus(true);
  ConsolePumpMessages();
  EXPECT_TRUE(ConsoleHasFocus());
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&event);
  ConsolePumpMessages();
  EXPECT_EQ(lastButton, 3);
  event = SDL_Event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = -2;
  SDL_PushEvent(&event);
  PushFocus(false);
  ConsolePumpMessages();
  EXPECT_EQ(lastButton, 0);
  EXPECT_EQ(lastWheel, -2);
  EXPECT_FALSE(ConsoleHasFocus());
  EXPECT_EQ(focusCalls, 2);
  ConsoleSetMouseHandler(nullptr);
  ConsoleSetFocusHandler(nullptr);
}

}  // namespace
