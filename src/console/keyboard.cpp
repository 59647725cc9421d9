#include "console/keyboard.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "console/braille_keys.h"
#include "console/window.h"
#include "platform/events.h"
#include "platform/screen.h"
#include "platform/sound_player.h"
#include "platform/wav.h"

namespace {

constexpr int QueueSize = 64;
constexpr std::size_t ToneImageSize = 11071;
constexpr int ToneRate = 11025;
constexpr std::uint8_t ToneLow = 96, ToneHigh = 160, Silence = 128;

struct QueuedByte {
  std::uint8_t byte;
  KeyModifiers modifiers;
};

std::array<QueuedByte, QueueSize> queue;
int queued = 0;
KeyModifiers lastTaken;
bool reading = false;
ConsoleKeyWaitHook keyWaitHook = nullptr;
int brailleMode = 0;
WaveDoneHandler waveDoneHandler = nullptr;
MouseHandler mouseHandler = nullptr;
FocusHandler focusHandler = nullptr;
ReviewHandler reviewHandler = nullptr;
constexpr std::uint8_t ReviewCode = 102;  // Ctrl+F9; with Alt, the screen review
BrailleKeyHandler brailleKeyHandler = nullptr;
int readyDescriptor = -1;  // the descriptor ConsoleWaitReady waits for, once it is ready

struct ExtendedKey {
  int key;
  std::uint8_t plain, ctrl;
};

constexpr std::array<ExtendedKey, 22> ExtendedKeys{{
    {KeyF1, 59, 94},       {KeyF1 + 1, 60, 95},   {KeyF1 + 2, 61, 96},   {KeyF1 + 3, 62, 97},
    {KeyF1 + 4, 63, 98},   {KeyF1 + 5, 64, 99},   {KeyF1 + 6, 65, 100},  {KeyF1 + 7, 66, 101},
    {KeyF1 + 8, 67, 102},  {KeyF1 + 9, 68, 103},  {KeyF1 + 10, 69, 104}, {KeyF1 + 11, 70, 105},
    {KeyInsert, 82, 255},  {KeyDelete, 83, 83},   {KeyHome, 71, 119},    {KeyEnd, 79, 117},
    {KeyPageUp, 73, 132},  {KeyPageDown, 81, 118}, {KeyUp, 72, 113},     {KeyDown, 80, 114},
    {KeyLeft, 75, 115},    {KeyRight, 77, 116},
}};
constexpr std::uint8_t ShiftInsert = 254;

// PC scan codes (set 1) of the letters A-Z, given with Alt.
constexpr std::array<std::uint8_t, 26> LetterScanCodes{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                       49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

KeyModifiers modifiersOf(unsigned bits) {
  return KeyModifiers{(bits & ModShift) != 0, (bits & (ModCtrl | ModAltGr)) != 0,
                      (bits & (ModAlt | ModAltGr)) != 0};
}

void queueByte(std::uint8_t byte, KeyModifiers modifiers) {
  if (queued < QueueSize) queue[static_cast<std::size_t>(queued++)] = QueuedByte{byte, modifiers};
}

void queueExtended(std::uint8_t code, KeyModifiers modifiers) {
  queueByte(0, modifiers);
  queueByte(code, modifiers);
}

std::uint8_t altCode(int key) {
  if (key >= 'A' && key <= 'Z') return LetterScanCodes[static_cast<std::size_t>(key - 'A')];
  if (key >= '1' && key <= '9') return static_cast<std::uint8_t>(120 + (key - '1'));
  return 129;  // '0'
}

// A key-down as the PC console gives it: 0 and an extended code for function, cursor and Alt
// keys; keys that type characters give them through translateCharacters.
void translateKey(const WindowEvent& event) {
  if (event.key == KeyBreak) ConsoleClose();
  const KeyModifiers modifiers = modifiersOf(event.modifiers);
  if (modifiers.alt) {
    if (modifiers.ctrl && event.key == KeyF12) {
      ConsoleSetBrailleKeyboard(0);
      return;
    }
    if (modifiers.ctrl && event.key == KeyF1 + 10) {
      ConsoleSetBrailleKeyboard(brailleMode + 1);
      return;
    }
    const bool letterOrDigit = (event.key >= 'A' && event.key <= 'Z') || (event.key >= '0' && event.key <= '9');
    if (letterOrDigit) {
      // With the third-level shift a key that types a character types just that character.
      const bool typesCharacter = (event.modifiers & ModAltGr) && !event.text.empty();
      if (!typesCharacter && queued <= QueueSize - 2) queueExtended(altCode(event.key), modifiers);
      return;
    }
  }
  if (!modifiers.ctrl && brailleMode != 0 && BrailleChordBit(event.key) != 0) {
    BrailleChordPress(event.key);
    return;
  }
  if (queued > QueueSize - 2) return;
  for (const ExtendedKey& key : ExtendedKeys) {
    if (key.key != event.key) continue;
    const std::uint8_t code = modifiers.ctrl ? key.ctrl
                              : (key.key == KeyInsert && modifiers.shift) ? ShiftInsert
                                                                           : key.plain;
    queueExtended(code, modifiers);
    return;
  }
}

void translateCharacters(const std::string& text, unsigned modifierBits) {
  const KeyModifiers modifiers = modifiersOf(modifierBits);
  // Ctrl as such, not the third-level shift, changes Enter and Backspace.
  const bool ctrl = (modifierBits & ModCtrl) != 0;
  for (const char character : text) {
    auto c = static_cast<std::uint8_t>(character);
    // In braille keyboard mode the chord keys type on key-up.
    if (brailleMode != 0 && (c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
    if (c == 8 && ctrl) c = 127;
    else if (c == 13 && ctrl) c = 10;
    queueByte(c, modifiers);
  }
}

// Keys that the desktop keeps for itself when Alt is held without Ctrl, and F10: they queue
// nothing, except Alt+Left and Alt+Right (the Left and Right codes); Alt+F4 closes the window.
bool systemKey(const WindowEvent& event) {
  const unsigned bits = event.modifiers;
  if (bits & (ModCtrl | ModAltGr)) return false;
  if (!(bits & ModAlt) && event.key != KeyF1 + 9) return false;
  if ((bits & ModAlt) && (event.key == KeyLeft || event.key == KeyRight)) {
    translateKey(event);
  } else if ((bits & ModAlt) && event.key == KeyF1 + 3) {
    ConsoleClose();
  }
  return true;
}

void keyDown(const WindowEvent& event) {
  if (systemKey(event)) return;
  translateKey(event);
  translateCharacters(event.text, event.modifiers);
}

void keyUp(const WindowEvent& event) {
  // A key let go while Alt alone is held belongs to the desktop, like its key-down.
  const bool systemKeyUp = (event.modifiers & ModAlt) && !(event.modifiers & (ModCtrl | ModAltGr));
  if (brailleMode == 0 || systemKeyUp) return;
  const std::uint8_t typed = BrailleChordRelease(event.key, (event.modifiers & ModCtrl) != 0, brailleMode);
  if (typed != BrailleNoCharacter) queueByte(typed, KeyModifiers{});
}

void focusChanged(bool gained) {
  if (gained) {
    ConsoleSetFocused(true);
    if (reading) ConsoleShowCaret(true);
  } else {
    if (reading) ConsoleShowCaret(false);
    ConsoleSetFocused(false);
  }
  if (focusHandler != nullptr) focusHandler(gained, gained && EventMouseButtonHeld());
}

void brailleKey(const WindowEvent& event) {
  if (brailleKeyHandler == nullptr) return;
  const ConsoleKey key = brailleKeyHandler(event.key, static_cast<std::uint32_t>(event.value));
  if (key.character == 0 && key.extended == 0) return;
  ConsoleQueueKey(key.character);
  if (key.character == 0) ConsoleQueueKey(key.extended);
}

void dispatch(const WindowEvent& event) {
  switch (event.kind) {
    case EventKind::CloseRequest: ConsoleClose();
    case EventKind::FocusGained: focusChanged(true); break;
    case EventKind::FocusLost: focusChanged(false); break;
    case EventKind::Exposed: ConsoleRepaint(); break;
    case EventKind::KeyDown: keyDown(event); break;
    case EventKind::KeyUp: keyUp(event); break;
    case EventKind::Text: translateCharacters(event.text, event.modifiers); break;
    case EventKind::WaveDone:
      if (waveDoneHandler != nullptr) waveDoneHandler(event.value);
      break;
    case EventKind::MouseButton:
      if (mouseHandler != nullptr) mouseHandler(static_cast<int>(event.value), 0);
      break;
    case EventKind::MouseWheel:
      if (mouseHandler != nullptr) mouseHandler(0, static_cast<int>(event.value));
      break;
    case EventKind::BrailleKey: brailleKey(event); break;
    case EventKind::Wakeup:
    case EventKind::Ready:  // the watch's own slot has run
    case EventKind::Timer:
    case EventKind::Other: break;
  }
}

void noteReady(int descriptor) { readyDescriptor = descriptor; }

WaitEnd waitReady(int descriptor, bool forWriting, std::chrono::steady_clock::time_point deadline, bool keyEnds) {
  ConsoleOpenRest();
  readyDescriptor = -1;
  EventWatch(descriptor, forWriting ? Watch::Writable : Watch::Readable, noteReady);
  WaitEnd end = WaitEnd::Deadline;
  for (bool first = true;; first = false) {
    // A key already waiting ends it before any wait, but after one look at the messages.
    if (!first || !keyEnds || queued == 0) EventWaitUntil(deadline);
    ConsolePumpMessages();
    if (readyDescriptor == descriptor) {
      end = WaitEnd::Ready;
      break;
    }
    if (keyEnds && queued > 0) {
      end = WaitEnd::Key;
      break;
    }
    if (EventClock::now() >= deadline) break;
  }
  EventUnwatch(descriptor);
  return end;
}

void playTone(std::uint16_t frequency) {
  ConsoleTone(frequency);
  ConsoleDelay(200);
  ConsoleToneStop();
}

}  // namespace

bool ConsoleKeyPressed() {
  // Before the window exists no key can have been typed into it: the messages (a sound's
  // block-done notices among them) are pumped without opening it, so a voice may start
  // speaking while the window is still to come.
  ConsolePumpMessages();
  return queued > 0;
}

void ConsoleSetKeyWaitHook(ConsoleKeyWaitHook hook) { keyWaitHook = hook; }

void ConsoleWaitKey() {
  ConsoleOpen();  // the key can only come through the window
  ConsoleOpenRest();
  if (ConsoleKeyPressed()) return;
  if (keyWaitHook) keyWaitHook();
  reading = true;
  if (ConsoleHasFocus()) ConsoleShowCaret(true);
  do {
    EventWait();
  } while (!ConsoleKeyPressed());
  ConsoleShowCaret(false);
  reading = false;
}

std::uint8_t ConsoleReadKey() {
  ConsoleWaitKey();
  const QueuedByte first = queue[0];
  std::copy(queue.begin() + 1, queue.begin() + queued, queue.begin());
  --queued;
  lastTaken = first.modifiers;
  return first.byte;
}

void ConsolePeekKey(std::uint8_t& first, std::uint8_t& second) {
  first = queued > 0 ? queue[0].byte : 0;
  second = queued > 1 ? queue[1].byte : 0;
}

KeyModifiers ConsoleKeyModifiers() { return lastTaken; }

void ConsoleQueueKey(std::uint8_t byte) {
  queueByte(byte, KeyModifiers{});
  EventPostWakeup(WakeKeyQueued);
}

void ConsoleKeyboardFinish() {
  queued = 0;
  lastTaken = KeyModifiers{};
  reading = false;
  BrailleChordReset();
  brailleMode = 0;
}

void ConsolePumpMessages() {
  WindowEvent event;
  while (EventPoll(event)) dispatch(event);
}

void ConsoleWaitMessage() {
  ConsoleOpenRest();
  EventWait();
}

void ConsoleDelay(unsigned milliseconds) {
  ScreenFlush();  // what was written is on view during the pause
  ConsoleOpenRest();
  const EventDeadline end = EventClock::now() + std::chrono::milliseconds(milliseconds & 0xFFFF);
  do {
    EventWaitUntil(end);
    ConsolePumpMessages();
  } while (EventClock::now() < end);
}

bool ConsoleWaitReady(int descriptor, bool forWriting, std::chrono::steady_clock::time_point deadline) {
  return waitReady(descriptor, forWriting, deadline, false) == WaitEnd::Ready;
}

WaitEnd ConsoleWaitReadyOrKey(int descriptor, bool forWriting, std::chrono::steady_clock::time_point deadline) {
  return waitReady(descriptor, forWriting, deadline, true);
}

unsigned long ConsoleWakeups() { return EventWakeups(); }

int ConsoleReadLine(std::string& line, int capacity, void (*keyTyped)()) {
  line.clear();
  for (;;) {
    const std::uint8_t key = ConsoleReadKey();
    if (key == 13) {
      line += "\r\n";
      ConsoleWriteText("\r\n", 2);
      return static_cast<int>(line.size());
    }
    if (key == 0) {
      // An extended key is two bytes: its code is not a character of the line.
      const std::uint8_t code = ConsoleReadKey();
      ConsoleReviewOnKey(code);
    } else if (key == 8) {
      if (!line.empty()) {
        line.pop_back();
        ConsoleWriteText("\b", 1);
        if (keyTyped != nullptr) keyTyped();
      }
    } else if (key >= 32 && static_cast<int>(line.size()) < capacity - 2) {
      line += static_cast<char>(key);
      ConsoleWriteText(&line.back(), 1);
      if (keyTyped != nullptr) keyTyped();
    }
  }
}

void ConsoleSetBrailleKeyboard(int mode) {
  if (mode > 2) mode = 1;
  if (mode <= 0) {
    BrailleChordReset();
    if (brailleMode != 0) playTone(100);
    mode = 0;
  } else {
    playTone(800);
    playTone(mode == 1 ? 1600 : 400);
  }
  brailleMode = mode;
}

int ConsoleBrailleKeyboard() { return brailleMode; }

std::vector<std::uint8_t> ConsoleToneImage(std::uint16_t frequency) {
  std::vector<std::uint8_t> image(ToneImageSize, 0);
  std::uint32_t dataLength = 0;
  if (frequency > 0) {
    const int period = ToneRate / frequency;
    int k = 0;
    int start = 0;
    // Periods are written while their start, as an offset in the image, leaves room for one.
    while (44 + start <= ToneRate - period) {
      const int next = (k + 1) * ToneRate / frequency;
      for (int sample = start; sample < next && 44 + sample < static_cast<int>(ToneImageSize); ++sample) {
        image[static_cast<std::size_t>(44 + sample)] = sample - start < period / 2 ? ToneLow : ToneHigh;
      }
      ++k;
      start = next;
    }
    if (start > 0) image[static_cast<std::size_t>(44 + start - 1)] = Silence;
    dataLength = static_cast<std::uint32_t>(start);
  }
  MakeWavHeader(image.data(), dataLength, ToneRate, 1, 8);
  return image;
}

void ConsoleTone(std::uint16_t frequency) {
  ConsoleToneStop();
  const std::vector<std::uint8_t> image = ConsoleToneImage(frequency);
  // A tone that cannot be played is not reported.
  if (frequency > 0) SoundPlayerLoop(image.data(), image.size());
}

void ConsoleToneStop() { SoundPlayerStop(); }

void ConsolePostWakeup(int message) { EventPostWakeup(message); }

void ConsoleSetWaveDoneHandler(WaveDoneHandler handler) { waveDoneHandler = handler; }
void ConsolePostWaveDone(std::intptr_t block) { EventPostWaveDone(block); }
void ConsoleSetMouseHandler(MouseHandler handler) { mouseHandler = handler; }
void ConsoleSetFocusHandler(FocusHandler handler) { focusHandler = handler; }
FocusHandler ConsoleGetFocusHandler() { return focusHandler; }

void ConsoleSetReviewHandler(ReviewHandler handler) { reviewHandler = handler; }

bool ConsoleReviewOnKey(std::uint8_t extended) {
  if (extended != ReviewCode || !ConsoleKeyModifiers().alt || reviewHandler == nullptr) return false;
  reviewHandler();
  return true;
}
void ConsoleSetBrailleKeyHandler(BrailleKeyHandler handler) { brailleKeyHandler = handler; }

std::uint8_t ConsoleExtendedCode(int key) {
  for (const ExtendedKey& extended : ExtendedKeys) {
    if (extended.key == key) return extended.plain;
  }
  return 0;
}
