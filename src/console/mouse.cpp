/*
 * Turns mouse events into bytes of the keyboard queue, so key readers receive them like typed
 * keys. MouseStart connects both handlers; a focus gain with a button down arms the guard, and the
 * next event handled while the mouse is enabled clears it.
 */
#include "console/mouse.h"

#include "console/keyboard.h"

namespace {

bool enabled = true;
bool clickGuard = false;  // the click that activated the window is not a key

// The 0 must go first: it marks the next byte as an extended code.
void queueExtended(std::uint8_t code) {
  ConsoleQueueKey(0);
  ConsoleQueueKey(code);
}

// The console window's mouse slot: button 1 left, 2 middle, 3 right, 0 a wheel turn.
bool onMouseEvent(int button, int wheel) {
  switch (button) {
    case 0: return MouseTranslate(MouseMessage::Wheel, wheel);
    case 1: return MouseTranslate(MouseMessage::LeftButtonDown, 0);
    case 2: return MouseTranslate(MouseMessage::MiddleButtonDown, 0);
    case 3: return MouseTranslate(MouseMessage::RightButtonDown, 0);
    default: return false;
  }
}

}  // namespace

bool MouseTranslate(MouseMessage message, int wheelDistance) {
  if (!enabled) return false;
  // The swallowed event still answers true, so it counts as handled though no key is queued.
  if (clickGuard) {
    clickGuard = false;
    return true;
  }
  switch (message) {
    case MouseMessage::LeftButtonDown: ConsoleQueueKey(13); break;
    case MouseMessage::RightButtonDown: ConsoleQueueKey(27); break;
    case MouseMessage::MiddleButtonDown: queueExtended(67); break;
    case MouseMessage::Wheel:
      if (wheelDistance < 0) queueExtended(80);
      if (wheelDistance > 0) queueExtended(72);
      break;
  }
  return true;
}

// Losing the focus, or gaining it with no button down, disarms the guard.
void MouseFocusChanged(bool gained, bool buttonHeld) { clickGuard = gained && buttonHeld; }

void MouseStart() {
  ConsoleSetMouseHandler(onMouseEvent);
  ConsoleSetFocusHandler(MouseFocusChanged);
}

void MouseSetEnabled(bool on) { enabled = on; }
