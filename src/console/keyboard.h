#pragma once
// Keyboard input and the message pump: the 64-byte key queue fed from the window's key events
// (a plain byte, or 0 followed by an extended code), the braille chord keyboard, and the waits
// that keep the window alive. Every handler runs nested inside one of the pumping calls.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Key bytes the menus act on: Esc, and the codes that follow a 0 for F1, F9 and the arrows.
constexpr std::uint8_t KeyByteEscape = 27;
constexpr std::uint8_t ExtendedF1 = 59, ExtendedF9 = 67, ExtendedUp = 72, ExtendedDown = 80;

// Wake-up messages posted to the console window; they only end a pending message wait.
constexpr int WakeSpeechStop = 1123;
constexpr int WakeEngineSpeaking = 2980;
constexpr int WakeKeyQueued = 78;

// For tests only: called when a key read finds the queue empty, just before it waits; a flow
// test hands the program its next key there (keys pushed earlier would be swept away by the
// key flushes of the menus). nullptr removes it.
using ConsoleKeyWaitHook = void (*)();
void ConsoleSetKeyWaitHook(ConsoleKeyWaitHook hook);

bool ConsoleKeyPressed();  // pumps, answers whether a byte is queued (the window need not be open)
std::uint8_t ConsoleReadKey();  // opens the window, waits for a byte and takes it from the queue
// Waits until a byte is queued and leaves it there (for ConsolePeekKey); returns at once when
// one is waiting.
void ConsoleWaitKey();
void ConsolePeekKey(std::uint8_t& first, std::uint8_t& second);
// Modifier keys that were held when the key of the byte last taken by ConsoleReadKey was
// pressed (kept with the queued bytes, so keys typed ahead keep their own). With Ctrl and a
// function key the logo key counts as Alt (Ctrl+Super+Fn stands for Ctrl+Alt+Fn).
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};
KeyModifiers ConsoleKeyModifiers();
void ConsoleQueueKey(std::uint8_t byte);  // appends when room, always posts WakeKeyQueued
void ConsolePumpMessages();  // handles every waiting window message
void ConsoleWaitMessage();  // blocks until a window message arrives (does not handle it)
// Waits the milliseconds (at most 65535) while handling every window message as it comes:
// keys typed meanwhile are queued, sound blocks come back, the window repaints.
void ConsoleDelay(unsigned milliseconds);
// Waits, handling the window's messages as they come, until the descriptor is readable (or
// writable) or the deadline passes; true when it became ready (a closed or failed connection
// counts as ready). The messages are handled at least once, even when it is ready at once.
bool ConsoleWaitReady(int descriptor, bool forWriting, std::chrono::steady_clock::time_point deadline);
// As ConsoleWaitReady, and also ends when a key is queued (at once when one is waiting): what
// ended it. The caller takes the keys, or the next wait ends at once again.
enum class WaitEnd { Ready, Deadline, Key };
WaitEnd ConsoleWaitReadyOrKey(int descriptor, bool forWriting, std::chrono::steady_clock::time_point deadline);
// How many times the program's waits have woken from blocking since it started (whether it
// sleeps while it waits for the user).
unsigned long ConsoleWakeups();
// Reads a line (echoed, backspace edits) until carriage return; returns the stored bytes
// including the final CR LF.
// keyTyped, when given, runs for each character or backspace taken into the line (a password
// field gives a sound per key instead of its letter).
int ConsoleReadLine(std::string& line, int capacity, void (*keyTyped)() = nullptr);
// Empties the queue and forgets the braille keyboard's state, silently (the window closes).
void ConsoleKeyboardFinish();
// Switches the six-key braille keyboard: 0 off, 1 plain, 2 Brazilian rules (above 2 counts as
// 1), with its tones; waits the 200 ms of each tone.
void ConsoleSetBrailleKeyboard(int mode);
int ConsoleBrailleKeyboard();
void ConsoleTone(std::uint16_t frequency);  // loops a square wave until ConsoleToneStop
void ConsoleToneStop();
// The 11071-byte WAV image (11025 Hz, 8-bit mono, about one second of square wave) that
// ConsoleTone loops for the frequency; frequency 0 gives silence.
std::vector<std::uint8_t> ConsoleToneImage(std::uint16_t frequency);

// Posts a wake-up message to the console window; safe from any thread.
void ConsolePostWakeup(int message);

// Handler slots filled by other modules. The wave-output slot receives the block-done events
// posted by the playback device; the braille slot turns a display key event into a key.
using WaveDoneHandler = void (*)(std::intptr_t block);
void ConsoleSetWaveDoneHandler(WaveDoneHandler handler);  // nullptr switches it off
// Posts a block-done event for the pump to hand to the wave-output slot; safe from any thread.
void ConsolePostWaveDone(std::intptr_t block);
// The mouse slot gets button presses (button 1 left, 2 middle, 3 right, wheel 0) and wheel turns
// (button 0, wheel positive away from the user) and answers whether it took them.
using MouseHandler = bool (*)(int button, int wheel);
void ConsoleSetMouseHandler(MouseHandler handler);  // nullptr switches it off
// The braille slot turns a key event of the braille display (kind and code of
// platform/braille_display.h) into a key: a character, or 0 and an extended code; both 0 for
// none. The key goes into the queue.
struct ConsoleKey {
  std::uint8_t character = 0;
  std::uint8_t extended = 0;
};
using BrailleKeyHandler = ConsoleKey (*)(int kind, std::uint32_t code);
void ConsoleSetBrailleKeyHandler(BrailleKeyHandler handler);  // nullptr switches it off
// The extended code of a virtual key (platform/events.h) without modifiers; 0 for keys that have
// none.
std::uint8_t ConsoleExtendedCode(int key);
// The focus slot runs after the console's own focus handling; buttonHeld tells whether a mouse
// button is down as the window gains the focus.
using FocusHandler = void (*)(bool gained, bool buttonHeld);
void ConsoleSetFocusHandler(FocusHandler handler);  // nullptr switches it off
FocusHandler ConsoleGetFocusHandler();  // the one set, so that a flow can put it back
// The screen review (Ctrl+Alt+F9) inside ConsoleReadLine, as inside the fields, lists and every
// spoken key read: the slot runs in place of the key and the reading goes on.
using ReviewHandler = void (*)();
void ConsoleSetReviewHandler(ReviewHandler handler);  // nullptr switches it off
// The screen review key (Ctrl+Alt+F9) arrives as the extended code 102 with Alt held: when the
// extended key just read is it and a review handler is set, runs the review and returns true.
bool ConsoleReviewOnKey(std::uint8_t extended);
