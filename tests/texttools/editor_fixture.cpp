#include "editor_fixture.h"

#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "platform/text.h"

namespace texttools_test {

std::string W(std::string_view utf8) { return Cp1252FromUtf8(utf8); }

std::vector<std::string> SaidTexts() {
  std::vector<std::string> texts;
  for (std::string& item : Said())
    if (item.starts_with("text:") || item == "beep" || item == "click") texts.push_back(std::move(item));
  return texts;
}

std::string RowStart(int row, int width) { return Row(row).substr(0, static_cast<std::size_t>(width)); }

void WriteFile(const std::string& name, const std::string& content) {
  std::ofstream(NativePath(name), std::ios::binary) << content;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(NativePath(name), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void TextToolsTest::SetUp() {
  WidgetTest::SetUp();
  startFolder = CurrentDirectory();
  ASSERT_TRUE(ChangeDirectory(Home()));
}

void TextToolsTest::TearDown() {
  ChangeDirectory(startFolder);
  WidgetTest::TearDown();
}

}  // namespace texttools_test
