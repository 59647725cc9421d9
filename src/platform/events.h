#pragma once
// The window's event stream: key, text, focus, mouse and close events of the console window,
// plus the messages other threads post to it (wake-ups, wave-output block done). Keys come as
// virtual-key numbers and modifier bits in the manner of the PC keyboard; a key-down carries the
// characters it types (control characters included, as the console expects them).

#include <cstdint>
#include <string>

// Virtual keys. Letters and digits are their upper-case ASCII codes ('A'..'Z', '0'..'9').
enum : int {
  KeyNone = 0,
  KeyBreak = 3,  // Ctrl+Pause
  KeyBackspace = 8,
  KeyTab = 9,
  KeyReturn = 13,
  KeyEscape = 27,
  KeySpace = 32,
  KeyPageUp = 33,
  KeyPageDown = 34,
  KeyEnd = 35,
  KeyHome = 36,
  KeyLeft = 37,
  KeyUp = 38,
  KeyRight = 39,
  KeyDown = 40,
  KeyInsert = 45,
  KeyDelete = 46,
  KeyF1 = 112,  // KeyF1 + n - 1 is Fn, up to F12
  KeyF12 = 123,
  KeyOther = 255,  // a key the console has no use for
};

enum : unsigned {
  ModShift = 1,
  ModCtrl = 2,
  ModAlt = 4,    // Alt, or the logo key while Ctrl is held (Ctrl+Alt+Fn is kept by the desktop)
  ModAltGr = 8,  // the third-level shift of national layouts
};

enum class EventKind {
  CloseRequest,  // close box, window manager close, quit
  FocusGained,
  FocusLost,
  Exposed,  // the window's pixels were lost or resized: repaint everything
  KeyDown,
  KeyUp,
  Text,  // characters typed without a key-down of their own (input methods)
  Wakeup,
  WaveDone,
  MouseButton,  // value: 1 left, 2 middle, 3 right
  MouseWheel,   // value: positive away from the user, negative towards
  BrailleKey,   // key: the kind, value: the code (platform/braille_display.h)
  Other,
};

struct WindowEvent {
  EventKind kind = EventKind::Other;
  int key = KeyNone;
  unsigned modifiers = 0;
  std::string text;  // Windows-1252
  std::intptr_t value = 0;  // wake-up message number, wave block, mouse button or wheel
};

// Takes the next waiting event; false when none is waiting (or events are not started).
bool EventPoll(WindowEvent& event);
// Blocks until an event is waiting, without taking it. Returns at once when events are not started.
void EventWait();
// Safe from any thread; dropped while events are not started.
void EventPostWakeup(int message);
void EventPostWaveDone(std::intptr_t block);
void EventPostBrailleKey(int kind, std::uint32_t code);
// Whether a mouse button is held right now (for the click that activates the window).
bool EventMouseButtonHeld();
