#pragma once
// The paragraph editor's questions: asked on the last row of its window (the current text
// window) in the current-line colour on red, written and spoken; the answer is read with the
// line editor, keys typed ahead are discarded afterwards and the window's colours set back.

#include <string>
#include <string_view>

// Where the questions go: the window's last row and width, and its colours.
struct PromptPlace {
  int row = 25;
  int width = 80;
  int textColour = 14;   // of the question
  int backColour = 0;    // of the window, set back afterwards
  int normalColour = 15;
};

// A typed answer (Windows-1252); empty when none.
std::string PromptText(const PromptPlace& place, std::string_view question);
// One key, spoken and written; true for S or s.
bool PromptYes(const PromptPlace& place, std::string_view question);
// A file name to read: typed, or chosen from the current folder's files when the first key is an
// arrow or function key.
std::string PromptFileToRead(const PromptPlace& place, std::string_view question);
// Shows and says the message and waits for Enter (or Esc).
void PromptWaitEnter(const PromptPlace& place, std::string_view message);
