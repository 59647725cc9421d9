#include "platform/events.h"

#include <SDL2/SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/screen.h"
#include "platform/text.h"

namespace {

Uint32 wakeupType = 0;
Uint32 waveDoneType = 0;
Uint32 brailleKeyType = 0;
Uint32 readyType = 0;  // code: the descriptor, data1: the watch's serial number
std::once_flag typesRegistered;

// An event that EventWait took from SDL to learn that one is waiting; EventPoll hands it out first.
std::optional<SDL_Event> lookahead;
// Modifiers of the last key event, for text that arrives on its own.
unsigned lastModifiers = 0;

void registerTypes() {
  std::call_once(typesRegistered, [] {
    const Uint32 first = SDL_RegisterEvents(4);
    if (first != static_cast<Uint32>(-1)) {
      wakeupType = first;
      waveDoneType = first + 1;
      brailleKeyType = first + 2;
      readyType = first + 3;
    }
  });
}

bool eventsStarted() { return SDL_WasInit(SDL_INIT_EVENTS) != 0; }

void post(const Uint32& type, std::intptr_t value, Sint32 code) {
  registerTypes();  // fills the type that the caller refers to
  if (type == 0 || !eventsStarted()) return;
  SDL_Event event{};
  event.type = type;
  event.user.code = code;
  event.user.data1 = reinterpret_cast<void*>(value);
  SDL_PushEvent(&event);
}

// ---- watched descriptors and timers ----

struct WatchEntry {
  int descriptor;
  short events;
  EventReadySlot slot;
  std::uint64_t serial;  // tells a watch from a later one of the same descriptor number
  bool armed;            // handed to the watcher thread, which has not yet found it ready
};

// Shared with the watcher thread; everything else of this module belongs to the program's thread.
std::mutex watchMutex;
std::vector<WatchEntry> watches;
bool watcherStopping = false;

std::uint64_t nextSerial = 1;
std::vector<std::uint64_t> noticed;  // found ready by the waiting thread itself, not yet handed out

struct TimerEntry {
  EventTimerSlot slot;
  EventDeadline when;
};
std::vector<TimerEntry> timers;

std::atomic<unsigned long> wakeups{0};

// The watcher: polls the armed descriptors and an event counter that re-arms it; posts one
// wake-up per descriptor found ready and disarms it until the next wait.
int watcherWakeFd = -1;
std::thread* watcher = nullptr;
pid_t watcherOwner = 0;

void watcherLoop() {
  std::vector<pollfd> polled;
  std::vector<std::uint64_t> serials;
  for (;;) {
    polled.assign(1, pollfd{watcherWakeFd, POLLIN, 0});
    serials.assign(1, 0);
    {
      std::lock_guard lock(watchMutex);
      if (watcherStopping) return;
      for (const WatchEntry& watch : watches) {
        if (!watch.armed) continue;
        polled.push_back(pollfd{watch.descriptor, watch.events, 0});
        serials.push_back(watch.serial);
      }
    }
    if (poll(polled.data(), polled.size(), -1) <= 0) continue;
    if (polled[0].revents != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(watcherWakeFd, &count, sizeof count);
    }
    std::lock_guard lock(watchMutex);
    for (std::size_t i = 1; i < polled.size(); ++i) {
      if (polled[i].revents == 0) continue;
      for (WatchEntry& watch : watches) {
        if (watch.serial != serials[i] || !watch.armed) continue;
        watch.armed = false;
        post(readyType, static_cast<std::intptr_t>(watch.serial), watch.descriptor);
      }
    }
  }
}

void wakeWatcher() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = write(watcherWakeFd, &one, sizeof one);
}

bool startWatcher() {
  if (watcher != nullptr) return true;
  watcherWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (watcherWakeFd < 0) return false;
  watcherOwner = getpid();
  watcher = new std::thread(watcherLoop);
  return true;
}

// At the program's end. A child made by fork has no watcher thread of its own: it leaves the
// copy alone.
struct WatcherStop {
  ~WatcherStop() {
    if (watcher == nullptr || getpid() != watcherOwner) return;
    {
      std::lock_guard lock(watchMutex);
      watcherStopping = true;
    }
    wakeWatcher();
    watcher->join();
    delete watcher;
    watcher = nullptr;
    close(watcherWakeFd);
  }
} watcherStop;

// Hands every watch that is not yet ready to the watcher thread.
bool armWatches() {
  bool changed = false;
  {
    std::lock_guard lock(watchMutex);
    for (WatchEntry& watch : watches) {
      if (!watch.armed) changed = watch.armed = true;
    }
  }
  if (!changed) return true;
  if (!startWatcher()) return false;
  wakeWatcher();
  return true;
}

// Polls the watched descriptors on this thread for at most the milliseconds (-1: no limit, 0:
// just look) and notes those that are ready; true when one is.
bool pollWatches(int milliseconds) {
  std::vector<pollfd> polled;
  std::vector<std::uint64_t> serials;
  {
    std::lock_guard lock(watchMutex);
    for (const WatchEntry& watch : watches) {
      polled.push_back(pollfd{watch.descriptor, watch.events, 0});
      serials.push_back(watch.serial);
    }
  }
  if (polled.empty() && milliseconds == 0) return false;
  const int ready = poll(polled.data(), polled.size(), milliseconds);
  if (milliseconds != 0) ++wakeups;
  if (ready <= 0) return false;
  std::lock_guard lock(watchMutex);
  for (std::size_t i = 0; i < polled.size(); ++i) {
    if (polled[i].revents == 0) continue;
    noticed.push_back(serials[i]);
    for (WatchEntry& watch : watches)
      if (watch.serial == serials[i]) watch.armed = false;
  }
  return true;
}

// Runs the slot of a ready watch; false when the watch is gone (then there is nothing to hand out).
bool deliverReady(std::uint64_t serial, WindowEvent& out) {
  EventReadySlot slot = nullptr;
  int descriptor = -1;
  {
    std::lock_guard lock(watchMutex);
    const auto found = std::find_if(watches.begin(), watches.end(),
                                    [serial](const WatchEntry& watch) { return watch.serial == serial; });
    if (found == watches.end()) return false;
    slot = found->slot;
    descriptor = found->descriptor;
  }
  out = WindowEvent{};
  out.kind = EventKind::Ready;
  out.value = descriptor;
  if (slot != nullptr) slot(descriptor);
  return true;
}

bool staleReady(const SDL_Event& raw) {
  if (readyType == 0 || raw.type != readyType) return false;
  const auto serial = static_cast<std::uint64_t>(reinterpret_cast<std::intptr_t>(raw.user.data1));
  std::lock_guard lock(watchMutex);
  return std::none_of(watches.begin(), watches.end(), [serial](const WatchEntry& watch) { return watch.serial == serial; });
}

EventDeadline nextTimer() {
  EventDeadline next = EventNoDeadline;
  for (const TimerEntry& timer : timers) next = std::min(next, timer.when);
  return next;
}

bool timerDue() { return nextTimer() <= EventClock::now(); }

// Runs the slot of the earliest timer that ran out; false when none has.
bool deliverTimer(WindowEvent& out) {
  const auto earliest = std::min_element(timers.begin(), timers.end(),
                                         [](const TimerEntry& a, const TimerEntry& b) { return a.when < b.when; });
  if (earliest == timers.end() || earliest->when > EventClock::now()) return false;
  const EventTimerSlot slot = earliest->slot;
  timers.erase(earliest);
  out = WindowEvent{};
  out.kind = EventKind::Timer;
  slot();
  return true;
}

// Milliseconds from now until the time, rounded up so that a wait never ends before it; -1
// for no limit.
int millisecondsUntil(EventDeadline when) {
  if (when == EventNoDeadline) return -1;
  const auto left = when - EventClock::now();
  if (left <= EventClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

unsigned modifiersOf(Uint16 mod) {
  unsigned result = 0;
  if (mod & KMOD_SHIFT) result |= ModShift;
  if (mod & KMOD_CTRL) result |= ModCtrl;
  if (mod & KMOD_ALT) result |= ModAlt;
  if (mod & KMOD_MODE) result |= ModAltGr;
  if ((mod & KMOD_GUI) && (mod & KMOD_CTRL)) result |= ModAlt;
  return result;
}

// Keypad keys act as the navigation keys printed on them while Num Lock is off.
int keypadKey(SDL_Keycode sym, bool numLock) {
  if (sym == SDLK_KP_ENTER) return KeyReturn;
  if (numLock) return KeyOther;
  switch (sym) {
    case SDLK_KP_0: return KeyInsert;
    case SDLK_KP_1: return KeyEnd;
    case SDLK_KP_2: return KeyDown;
    case SDLK_KP_3: return KeyPageDown;
    case SDLK_KP_4: return KeyLeft;
    case SDLK_KP_6: return KeyRight;
    case SDLK_KP_7: return KeyHome;
    case SDLK_KP_8: return KeyUp;
    case SDLK_KP_9: return KeyPageUp;
    case SDLK_KP_PERIOD: return KeyDelete;
    default: return KeyOther;
  }
}

int virtualKey(const SDL_Keysym& keysym) {
  const SDL_Keycode sym = keysym.sym;
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return KeyF1 + (sym - SDLK_F1);
  switch (sym) {
    case SDLK_BACKSPACE: return KeyBackspace;
    case SDLK_TAB: return KeyTab;
    case SDLK_RETURN: return KeyReturn;
    case SDLK_ESCAPE: return KeyEscape;
    case SDLK_SPACE: return KeySpace;
    case SDLK_PAGEUP: return KeyPageUp;
    case SDLK_PAGEDOWN: return KeyPageDown;
    case SDLK_END: return KeyEnd;
    case SDLK_HOME: return KeyHome;
    case SDLK_LEFT: return KeyLeft;
    case SDLK_UP: return KeyUp;
    case SDLK_RIGHT: return KeyRight;
    case SDLK_DOWN: return KeyDown;
    case SDLK_INSERT: return KeyInsert;
    case SDLK_DELETE: return KeyDelete;
    case SDLK_PAUSE:
    case SDLK_CANCEL: return (keysym.mod & KMOD_CTRL) ? KeyBreak : KeyOther;
    default: break;
  }
  if (sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PERIOD) {
    return keypadKey(sym, (keysym.mod & KMOD_NUM) != 0);
  }
  return KeyOther;
}

// Printable text typed with Ctrl or Alt (but not the third-level shift) is not a character for
// the console: those combinations are commands.
bool textAllowed(unsigned modifiers) {
  return (modifiers & ModAltGr) || !(modifiers & (ModCtrl | ModAlt));
}

// The characters a key types besides its printable text: control characters, as the PC console
// produces them (Ctrl+letter 1-26, Ctrl+[ \ ] 27-29, Enter 13, Backspace 8, Tab 9, Esc 27).
std::string controlCharacters(SDL_Keycode sym, unsigned modifiers) {
  switch (sym) {
    case SDLK_BACKSPACE: return "\b";
    case SDLK_TAB: return "\t";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "\r";
    case SDLK_ESCAPE: return "\x1b";
    default: break;
  }
  if ((modifiers & ModCtrl) && !(modifiers & (ModAlt | ModAltGr))) {
    if (sym >= SDLK_a && sym <= SDLK_z) return std::string(1, static_cast<char>(1 + (sym - SDLK_a)));
    if (sym == SDLK_LEFTBRACKET) return "\x1b";
    if (sym == SDLK_BACKSLASH) return "\x1c";
    if (sym == SDLK_RIGHTBRACKET) return "\x1d";
    if (sym == SDLK_SPACE) return " ";
  }
  return {};
}

std::string textOf(const SDL_TextInputEvent& text) { return Cp1252FromUtf8(text.text); }

bool translateKey(const SDL_KeyboardEvent& key, WindowEvent& out) {
  out.kind = key.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
  out.key = virtualKey(key.keysym);
  out.modifiers = modifiersOf(key.keysym.mod);
  lastModifiers = out.modifiers;
  if (out.kind != EventKind::KeyDown) return true;
  out.text = controlCharacters(key.keysym.sym, out.modifiers);
  // The text a key types follows its key-down: take it along so that the console sees the key
  // and its character together (the third-level shift then types instead of giving a code).
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
      next.type == SDL_TEXTINPUT) {
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    const std::string typed = textOf(next.text);
    // With the third-level shift, a key that has no third-level character types its own letter:
    // then it types nothing here and gives its Alt code instead.
    const bool ownLetter = (out.modifiers & ModAltGr) && typed.size() == 1 &&
                           std::tolower(static_cast<unsigned char>(typed[0])) == key.keysym.sym;
    if (out.text.empty() && textAllowed(out.modifiers) && !ownLetter) out.text = typed;
  }
  return true;
}

bool translate(const SDL_Event& event, WindowEvent& out) {
  out = WindowEvent{};
  switch (event.type) {
    case SDL_QUIT:
      out.kind = EventKind::CloseRequest;
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.kind = EventKind::CloseRequest; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = EventKind::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = EventKind::FocusLost; return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: out.kind = EventKind::Exposed; return true;
        default: return true;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return translateKey(event.key, out);
    case SDL_TEXTINPUT:
      out.kind = EventKind::Text;
      out.modifiers = lastModifiers;
      if (textAllowed(lastModifiers)) out.text = textOf(event.text);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      out.kind = EventKind::MouseButton;
      out.value = event.button.button == SDL_BUTTON_LEFT     ? 1
                  : event.button.button == SDL_BUTTON_MIDDLE ? 2
                  : event.button.button == SDL_BUTTON_RIGHT  ? 3
                                                             : 0;
      if (out.value == 0) out.kind = EventKind::Other;
      return true;
    case SDL_MOUSEWHEEL:
      out.kind = EventKind::MouseWheel;
      out.value = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      return true;
    default:
      break;
  }
  if (event.type == wakeupType && wakeupType != 0) {
    out.kind = EventKind::Wakeup;
    out.value = event.user.code;
  } else if (event.type == waveDoneType && waveDoneType != 0) {
    out.kind = EventKind::WaveDone;
    out.value = reinterpret_cast<std::intptr_t>(event.user.data1);
  } else if (event.type == brailleKeyType && brailleKeyType != 0) {
    out.kind = EventKind::BrailleKey;
    out.key = event.user.code;
    out.value = reinterpret_cast<std::intptr_t>(event.user.data1);
  }
  return true;
}

}  // namespace

bool EventPoll(WindowEvent& event) {
  while (!noticed.empty()) {
    const std::uint64_t serial = noticed.front();
    noticed.erase(noticed.begin());
    if (deliverReady(serial, event)) return true;
  }
  if (deliverTimer(event)) return true;
  if (!eventsStarted()) return false;
  registerTypes();
  for (;;) {
    SDL_Event raw;
    if (lookahead) {
      raw = *lookahead;
      lookahead.reset();
    } else if (SDL_PollEvent(&raw) == 0) {
      ScreenPresent();  // a write held back within a frame is shown once the frame is over
      return false;
    }
    if (readyType == 0 || raw.type != readyType) return translate(raw, event);
    if (deliverReady(static_cast<std::uint64_t>(reinterpret_cast<std::intptr_t>(raw.user.data1)), event)) return true;
  }
}

bool EventWaitUntil(EventDeadline deadline) {
  if (lookahead || !noticed.empty() || timerDue()) return true;
  // A descriptor that is ready already needs no thread to say so.
  if (pollWatches(0)) return true;
  if (!eventsStarted()) {
    const EventDeadline end = std::min(deadline, nextTimer());
    bool watching = false;
    {
      std::lock_guard lock(watchMutex);
      watching = !watches.empty();
    }
    if (!watching && end == EventNoDeadline) return false;  // nothing could ever end the wait
    return pollWatches(millisecondsUntil(end)) || timerDue();
  }
  registerTypes();
  ScreenFlush();  // everything written is on view while the program waits
  if (!armWatches()) return pollWatches(millisecondsUntil(std::min(deadline, nextTimer()))) || timerDue();
  for (;;) {
    const int milliseconds = millisecondsUntil(std::min(deadline, nextTimer()));
    if (milliseconds == 0) return timerDue();
    SDL_Event raw;
    const int got = milliseconds < 0 ? SDL_WaitEvent(&raw) : SDL_WaitEventTimeout(&raw, milliseconds);
    ++wakeups;
    if (got == 1 && staleReady(raw)) continue;
    if (got == 1) {
      lookahead = raw;
      return true;
    }
    if (milliseconds < 0) return false;  // SDL failed: waiting again would spin
  }
}

void EventWait() { EventWaitUntil(EventNoDeadline); }

void EventWaitFor(unsigned milliseconds) { EventWaitUntil(EventClock::now() + std::chrono::milliseconds(milliseconds)); }

unsigned long EventWakeups() { return wakeups.load(); }

void EventWatch(int descriptor, Watch what, EventReadySlot slot) {
  if (descriptor < 0) return;
  const short events = what == Watch::Readable ? POLLIN : POLLOUT;
  std::lock_guard lock(watchMutex);
  const WatchEntry entry{descriptor, events, slot, nextSerial++, false};
  const auto found = std::find_if(watches.begin(), watches.end(),
                                  [descriptor](const WatchEntry& watch) { return watch.descriptor == descriptor; });
  if (found != watches.end()) *found = entry;
  else watches.push_back(entry);
}

void EventUnwatch(int descriptor) {
  bool armed = false;
  {
    std::lock_guard lock(watchMutex);
    for (const WatchEntry& watch : watches) {
      if (watch.descriptor != descriptor) continue;
      armed = watch.armed;
      std::erase(noticed, watch.serial);
    }
    std::erase_if(watches, [descriptor](const WatchEntry& watch) { return watch.descriptor == descriptor; });
  }
  // Readiness is asked again at every wait, so the wake-ups already posted can all go: those
  // of the other watches come back at once while they hold.
  if (eventsStarted() && readyType != 0) SDL_FlushEvent(readyType);
  // A poll holds on to the descriptors it watches: the watcher lets go of this one now, so
  // that closing it really closes the connection.
  if (armed) wakeWatcher();
}

void EventSetTimer(EventTimerSlot slot, EventDeadline when) {
  EventCancelTimer(slot);
  timers.push_back(TimerEntry{slot, when});
}

void EventCancelTimer(EventTimerSlot slot) {
  std::erase_if(timers, [slot](const TimerEntry& timer) { return timer.slot == slot; });
}

void EventPostWakeup(int message) { post(wakeupType, message, message); }

void EventPostWaveDone(std::intptr_t block) { post(waveDoneType, block, 0); }

void EventPostBrailleKey(int kind, std::uint32_t code) { post(brailleKeyType, code, kind); }

bool EventMouseButtonHeld() {
  if (!eventsStarted()) return false;
  return SDL_GetGlobalMouseState(nullptr, nullptr) != 0;
}
