#pragma once
// The window's event stream: key, text, focus, mouse and close events of the console window,
// plus the messages other threads post to it (wake-ups, wave-output block done). Keys come as
// virtual-key numbers and modifier bits in the manner of the PC keyboard; a key-down carries the
// characters it types (control characters included, as the console expects them).
//
// It is also the one place where the program waits: a wait ends for an event of the window, a
// posted message, a watched descriptor that became ready or a timer that ran out, or at the
// wait's own deadline, and for nothing else. SDL cannot wait on descriptors, so while a wait
// blocks a watcher thread of this module polls them and posts a wake-up for each one that is
// ready; the thread touches nothing but the watch table. Waits, watches and timers belong to
// the program's thread; only the posting calls below are for any thread.

#include <chrono>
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
  Ready,        // a watched descriptor is ready (value: the descriptor); its slot has run
  Timer,        // a timer ran out; its slot has run
  Other,
};

struct WindowEvent {
  EventKind kind = EventKind::Other;
  int key = KeyNone;
  unsigned modifiers = 0;
  std::string text;  // Windows-1252
  std::intptr_t value = 0;  // wake-up message number, wave block, mouse button or wheel
};

using EventClock = std::chrono::steady_clock;
using EventDeadline = EventClock::time_point;
constexpr EventDeadline EventNoDeadline = EventDeadline::max();

// Takes the next waiting event; false when none is waiting. Window events and posted messages
// come only while events are started; ready descriptors and timers that ran out come in any
// case, and their slots run inside this call, on the calling thread.
bool EventPoll(WindowEvent& event);
// Blocks until an event is waiting (without taking it) or the deadline passes; true when one
// is waiting. Before SDL's events are started only descriptors and timers can end it.
bool EventWaitUntil(EventDeadline deadline);
// EventWaitUntil without a deadline. Returns at once when events are not started and nothing
// is watched and no timer is set.
void EventWait();
// EventWaitUntil for at most the milliseconds.
void EventWaitFor(unsigned milliseconds);
// How many times a wait has woken from blocking (an event, a ready descriptor, a timer or its
// deadline) since the program started: the measure of whether the program sleeps.
unsigned long EventWakeups();

// Watched descriptors. The slot runs inside EventPoll when the descriptor was found ready; a
// descriptor stays ready until its owner reads it (or writes, or stops watching it), so its
// slot may run again at the next wait: a watch left ready ends every wait at once. A closed or
// failed connection counts as ready.
enum class Watch { Readable, Writable };
using EventReadySlot = void (*)(int descriptor);
// Watches the descriptor (0 or more), replacing an earlier watch of it; slot may be nullptr
// when waking the wait is all the owner needs.
void EventWatch(int descriptor, Watch what, EventReadySlot slot);
// Forgets the watch; its readiness noticed but not yet handed out is dropped too. Call it
// before closing the descriptor.
void EventUnwatch(int descriptor);
// Timers: one deadline for each slot. Setting the slot's timer again moves it; when it runs
// out the timer is forgotten and its slot runs inside EventPoll.
using EventTimerSlot = void (*)();
void EventSetTimer(EventTimerSlot slot, EventDeadline when);
void EventCancelTimer(EventTimerSlot slot);
// Safe from any thread; dropped while events are not started.
void EventPostWakeup(int message);
void EventPostWaveDone(std::intptr_t block);
void EventPostBrailleKey(int kind, std::uint32_t code);
// Whether a mouse button is held right now (for the click that activates the window).
bool EventMouseButtonHeld();
