#include "platform/events.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <mutex>
#include <optional>

#include "platform/screen.h"
#include "platform/text.h"

namespace {

Uint32 wakeupType = 0;
Uint32 waveDoneType = 0;
Uint32 brailleKeyType = 0;
std::once_flag typesRegistered;

// An event that EventWait took from SDL to learn that one is waiting; EventPoll hands it out first.
std::optional<SDL_Event> lookahead;
// Modifiers of the last key event, for text that arrives on its own.
unsigned lastModifiers = 0;

void registerTypes() {
  std::call_once(typesRegistered, [] {
    const Uint32 first = SDL_RegisterEvents(3);
    if (first != static_cast<Uint32>(-1)) {
      wakeupType = first;
      waveDoneType = first + 1;
      brailleKeyType = first + 2;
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
  if (!eventsStarted()) return false;
  registerTypes();
  SDL_Event raw;
  if (lookahead) {
    raw = *lookahead;
    lookahead.reset();
  } else if (SDL_PollEvent(&raw) == 0) {
    ScreenPresent();  // a write held back within a frame is shown once the frame is over
    return false;
  }
  return translate(raw, event);
}

void EventWait() {
  if (!eventsStarted() || lookahead) return;
  ScreenFlush();  // everything written is on view while the program waits
  SDL_Event raw;
  if (SDL_WaitEvent(&raw) == 1) lookahead = raw;
}

void EventPostWakeup(int message) { post(wakeupType, message, message); }

void EventPostWaveDone(std::intptr_t block) { post(waveDoneType, block, 0); }

void EventPostBrailleKey(int kind, std::uint32_t code) { post(brailleKeyType, code, kind); }

bool EventMouseButtonHeld() {
  if (!eventsStarted()) return false;
  return SDL_GetGlobalMouseState(nullptr, nullptr) != 0;
}
