#pragma once
// Program-wide state set up at start-up, and the program's start, main menu and finish.

#include <string>
#include <string_view>

extern bool DebugTrace;         // the mail protocols trace every command and reply
extern int MonitorIntervalMs;   // pause between two mailbox polls

void ProgramStart();
void MainMenu();
[[noreturn]] void ProgramFinish();
void ShowMainOptions();
char MainPopupMenu();
void ShowPicture(std::string_view fileName);
// Starts an external program (a quoted path may carry options) with an argument vector.
int RunProgram(std::string_view program, std::string_view directory, std::string_view parameters,
               int showMode);
void WaitProgramReturn();
