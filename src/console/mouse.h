#pragma once
// The mouse as keys: left button Enter, right button Esc, middle button F9, the wheel the up and
// down arrows. The click that activates the window is not taken as a key (the click guard).

enum class MouseMessage { LeftButtonDown, RightButtonDown, MiddleButtonDown, Wheel };

// Called by the console window for each mouse message; queues the keys and answers true when
// handled. wheelDistance: positive away from the user, negative towards the user.
bool MouseTranslate(MouseMessage message, int wheelDistance);
// Called by the console window when it gains or loses the focus; buttonHeld tells whether a
// mouse button is down at that moment.
void MouseFocusChanged(bool gained, bool buttonHeld);
// Connects the mouse to the console window's mouse and focus events (the speech start-up does).
void MouseStart();
// The mouse switch (on from start-up): off, every message is declined.
void MouseSetEnabled(bool on);
