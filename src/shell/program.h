#pragma once
// Program-wide state set up at start-up, and the program's start, main menu and finish.

#include <string>
#include <string_view>


// Starts speech, greets, and prepares the network service, the settings and the message folder.
void ProgramStart();
// Reads and runs single-key commands until the end is confirmed with Esc and S.
void MainMenu();
// Retries pending messages, says goodbye on row 25, waits for silence and ends the process.
[[noreturn]] void ProgramFinish();
void ShowMainOptions();  // says the option list below the cursor
char MainPopupMenu();    // the chosen command letter, or a space when nothing was chosen
// Draws a JPEG (a name by the reading rules) at the window's top right, twice its size; a file
// that is missing or not a JPEG draws nothing.
void ShowPicture(std::string_view fileName);
// Starts an external program with an argument vector, never a shell: a program text in double
// quotes may carry options after the closing quote, which go before the parameters. The
// parameters are split at blanks, double quotes grouping. showMode has no meaning here.
// Returns the started process's id, or 0 when it could not be started.
int RunProgram(std::string_view program, std::string_view directory, std::string_view parameters,
               int showMode);
// Returns once the user is back in the console window after an external program: up to 5 s for
// it to take the front, then until the window has the focus again, then ProgramReturnPause().
void WaitProgramReturn();
// The pause in ms after coming back: "TEMPOESPERAPROGVOLTAR" of "TECORA" when a number in
// 0..1000, else 1000.
int ProgramReturnPause();
