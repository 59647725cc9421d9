#include "console/mouse.h"

#include "console/keyboard.h"

namespace {

bool enabled = true;
bool clickGuard = false;  // the click that activated the window is not a key

void queueExtended(std::uint8_t code) {
  ConsoleQueueKey(0);
  ConsoleQueueKey(code);
}

}  // namespace

bool MouseTranslate(MouseMessage message, int wheelDistance) {
  if (!enabled) return false;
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

void MouseFocusChanged(bool gained, bool buttonHeld) { clickGuard = gained && buttonHeld; }

void MouseSetEnabled(bool on) { enabled = on; }
