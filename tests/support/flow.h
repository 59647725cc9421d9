#pragma once
// Shared harness for flow tests: the real console modules run in-process on SDL's dummy video
// and audio drivers; keys go in as SDL events, the very path the keyboard reads; the screen is
// read back from the console's planes.
//
//   class MyFlow : public FlowTest {};
//   TEST_F(MyFlow, EscThenSEnds) {
//     WriteSetting("VIDEO", "CORESFIXAS", "S");   // before the window opens
//     PressKey(SDLK_ESCAPE);
//     TypeText("S");
//     EXPECT_EQ(RunFlow([] { MainMenu(); }), 0);  // ended through ConsoleClose, status 0
//     EXPECT_EQ(ScreenRow(25).substr(0, 17), "Fim do Folimo Kel");
//   }

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// RunFlow's answer when the flow returned instead of ending the program, and when it was still
// waiting after the time limit (the harness then closes the window to stop it).
constexpr int FlowReturned = -1;
constexpr int FlowTimedOut = -2;

// Every test gets a fresh home under $TECORA_TEST_SCRATCH: TECORA_ROOT (data root),
// XDG_CONFIG_HOME (the settings file Tecora/Tecora.ini), TECORA_SYSDIR (the system folder),
// XDG_DATA_HOME, HOME and XDG_RUNTIME_DIR (a private 0700 folder, where the program keeps its
// temporary files in TemporaryFolder()) all point into it, so nothing touches the real home.
// ConsoleClose ends the flow instead of the process. TearDown closes the window and drops
// unread events.
class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a value into the user's settings file (Windows-1252). Display settings must be
  // written before the window opens (the first key pushed, write or ConsoleOpen).
  void WriteSetting(std::string_view section, std::string_view key, std::string_view value);
  // The test's home folder (a Linux path).
  const std::string& Home() const { return home; }
  // The folder of the program's temporary files, and the files it holds (none when it was not
  // made yet).
  std::string TemporaryFolder() const { return home + "/run/tecora"; }
  std::vector<std::string> TemporaryFiles() const;

 private:
  std::string home;
};

// Runs the flow on the keys pushed so far. Answers the exit status when it ended the program
// through ConsoleClose, FlowReturned when it returned, FlowTimedOut (and a test failure) when it
// was still running after timeoutSeconds.
int RunFlow(const std::function<void()>& flow, int timeoutSeconds = 30);

// Keys, pushed as SDL events as the desktop sends them (they wait in SDL's queue until the
// console pumps). Modifiers are SDL's KMOD_ bits. PressKey sends key-down, the text the key types
// (its character for printable keys; none for Ctrl+letter), key-up.
void PressKey(SDL_Keycode key, unsigned modifiers = KMOD_NONE);
void KeyDown(SDL_Keycode key, unsigned modifiers = KMOD_NONE);
void KeyUp(SDL_Keycode key, unsigned modifiers = KMOD_NONE);
// Types UTF-8 text: ASCII letters, digits and blanks as key presses (capitals with Shift),
// anything else as text alone, as an input method delivers it.
void TypeText(std::string_view utf8);
// Keys given one at a time as the flow asks for them: each time a key read of the program finds
// the queue empty, the next step runs (it pushes the key, e.g. [] { PressKey(SDLK_ESCAPE); }).
// Needed for menus, which discard the keys typed ahead. Steps left over are dropped at TearDown.
void KeysOnDemand(std::vector<std::function<void()>> steps);
// Window events: focus and the close box.
void PushFocus(bool gained);
void PushCloseRequest();

// Screen row (1-25, absolute, whatever the text window is) as 80 characters (Windows-1252).
std::string ScreenRow(int row);
// The row without its trailing blanks.
std::string ScreenLine(int row);

// A pixel of the console window's client area as last drawn; black when there is no window.
struct Pixel {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Pixel&) const = default;
};
Pixel WindowPixel(int x, int y);
// The console's SDL window (nullptr when none), for what only the desktop knows (size limits).
struct SDL_Window;
SDL_Window* ConsoleSdlWindow();
// Whether the cell (1-based, absolute) shows any pixel other than its top-left corner's colour
// (which is the cell's background for every character of the font).
bool CellHasInk(int column, int row);
Pixel CellBackground(int column, int row);
