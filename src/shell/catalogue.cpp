#include "shell/catalogue.h"

#include <array>
#include <cstddef>

#include "console/keyboard.h"
#include "console/window.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "widgets/popup.h"

void SayMessage(std::string_view key, int lineEnds) {
  const std::string text = MessageText(key);
  if (lineEnds >= 0) {
    ConsoleWrite(text);
    for (int i = 0; i < lineEnds; ++i) ConsoleWriteLn();
  }
  if (!PlaySoundKeyIfPresent(key)) SpeakText(text);
}

void WaitForEnter(int lineEnds) {
  SayMessage("FLAPTENT", lineEnds);
  std::string line;
  ConsoleReadLine(line, 255);
}

void ShowServerText(std::string_view key, std::initializer_list<std::string_view> lines) {
  if (SpeechPunctuationLevel() == PunctuationLevel::All) {
    SayMessage(key, 1);
    ConsoleSetBackColor(0);
    for (std::string_view line : lines) SpeakWriteLn(line);
    return;
  }
  ConsoleWriteLn(MessageText(key));
  ConsoleSetBackColor(0);
  for (std::string_view line : lines) ConsoleWriteLn(line);
}

void ShowHeader(bool speakUser) {
  ConsoleClearScreen();
  ConsoleSetBackColor(1);
  ConsoleWrite(MessageText("FLINIC") + std::string(ProgramVersion));
  ConsoleWriteLn();
  ConsoleWriteLn();
  ConsoleSetBackColor(0);
  const std::string& user = AccountSettings().userName;
  ConsoleSetTitle("Folimo Kel " + user);
  if (speakUser) {
    SayMessage("FLUSUATU", 0);
    SpeakWriteLn(user);
  } else {
    ConsoleWriteLn(MessageText("FLUSUATU") + user);
  }
  FlushKeys();
  ConsoleWriteLn();
}

void ClearBelowCursor() {
  const int column = ConsoleWhereX();
  const int row = ConsoleWhereY();
  const ConsoleRect window = ConsoleGetWindow();
  const int lastRow = window.bottom - window.top + 1;
  for (int line = row; line <= lastRow; ++line) {
    ConsoleGotoXY(1, line);
    ConsoleClearToEol();
  }
  ConsoleGotoXY(column, row);
}

void MenuAddMessage(std::string_view key) { PopupAdd(key, MessageText(key)); }
