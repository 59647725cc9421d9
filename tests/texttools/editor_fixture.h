#pragma once
// The widget harness for the text tools: a fresh home that is also the current folder, and
// helpers for the Windows-1252 texts the editor and the chooser speak.

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace texttools_test {

using namespace widgets_test;

// Extended codes beyond the harness's own.
enum MoreCodes : std::uint8_t {
  F2 = 60, F7 = 65, CtrlF2 = 95, CtrlF7 = 100, CtrlPageDown = 118, CtrlPageUp = 132
};

// UTF-8 as written in the tests to the Windows-1252 the program speaks and shows.
std::string W(std::string_view utf8);
// What was said, keeping only the texts, beeps and clicks (not the echoed characters).
std::vector<std::string> SaidTexts();
// The screen row's first `width` characters.
std::string RowStart(int row, int width);
void WriteFile(const std::string& name, const std::string& content);  // in the current folder
std::string ReadFile(const std::string& name);

class TextToolsTest : public WidgetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::string startFolder;
};

}  // namespace texttools_test
