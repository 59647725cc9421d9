#include "harness.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "console/window.h"
#include "zz_shim/shim.h"

namespace widgets_test {

void Press(std::initializer_list<Key> keys) {
  for (const Key& key : keys) ShimQueue(key.bytes, key.held);
}

void PressAhead(std::initializer_list<Key> keys) {
  for (const Key& key : keys) ShimQueueAhead(key.bytes, key.held);
}

void Type(std::string_view text) {
  for (char c : text) ShimQueue({static_cast<std::uint8_t>(c)});
}

std::vector<std::string> Said() { return ShimSpoken(); }
void ClearSaid() { ShimSpoken().clear(); }
int Count(const std::vector<std::string>& said, std::string_view item) {
  return static_cast<int>(std::count(said.begin(), said.end(), item));
}

std::string Row(int row) {
  std::string text;
  for (int column = 1; column <= ConsoleColumns; ++column) text.push_back(static_cast<char>(ConsoleCharAt(column, row)));
  return text;
}

std::string Clipboard() { return ShimClipboard(); }
void SetClipboard(std::string_view text) { ShimClipboard() = std::string(text); }

void FillScreen() {
  for (int row = 1; row <= ConsoleRows; ++row)
    for (int column = 1; column <= ConsoleColumns; ++column)
      ConsolePutCell(column, row, static_cast<std::uint8_t>('A' + (row * 7 + column) % 26),
                     static_cast<std::uint8_t>((row * 13 + column * 5) % 256));
}

Cells Snapshot() {
  Cells cells;
  for (int row = 1; row <= ConsoleRows; ++row) {
    for (int column = 1; column <= ConsoleColumns; ++column) {
      cells.characters.push_back(ConsoleCharAt(column, row));
      cells.attributes.push_back(ConsoleAttrAt(column, row));
    }
  }
  return cells;
}

std::vector<std::string> ChangedOutside(const Cells& before, int left, int top, int right, int bottom) {
  const Cells now = Snapshot();
  std::vector<std::string> changed;
  for (int row = 1; row <= ConsoleRows; ++row) {
    for (int column = 1; column <= ConsoleColumns; ++column) {
      if (column >= left && column <= right && row >= top && row <= bottom) continue;
      const auto i = static_cast<std::size_t>((row - 1) * ConsoleColumns + column - 1);
      if (now.characters[i] != before.characters[i] || now.attributes[i] != before.attributes[i])
        changed.push_back(std::to_string(column) + "," + std::to_string(row));
    }
  }
  return changed;
}

void WidgetTest::SetUp() {
  // A fresh data root, config folder and system folder: no test touches the real home.
  const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
  const std::filesystem::path home =
      std::filesystem::path(scratch ? scratch : std::filesystem::temp_directory_path().string()) /
      ("widgets-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  for (const char* folder : {"root", "config", "system"}) std::filesystem::create_directories(home / folder);
  ::setenv("TECORA_ROOT", (home / "root").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("TECORA_SYSDIR", (home / "system").c_str(), 1);
  ShimReset();
  ConsoleOpen();
}

void WidgetTest::TearDown() {}

}  // namespace widgets_test
