#include "shell/destination.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shell/catalogue.h"
#include "widgets/line_editor.h"
#include "widgets/popup.h"

namespace {

constexpr std::string_view DefaultAliasesFile = "c:\\kalimu\\apelidos.ini";
constexpr std::uint8_t KeyEnter = 13, KeyEscape = 27;

bool isEntry(std::string_view line) {
  return !line.empty() && line.front() != '[' && line.front() != ';' && line.front() != '*';
}

Alias aliasFrom(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {std::string(line), std::string(line)};
  return {std::string(TrimBlanks(line.substr(0, equals))), std::string(line.substr(equals + 1))};
}

bool lessIgnoringCase(const Alias& a, const Alias& b) {
  return std::lexicographical_compare(
      a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
        return UpperCp1252(static_cast<unsigned char>(x)) < UpperCp1252(static_cast<unsigned char>(y));
      });
}

// The list of aliases under the cursor; the chosen entry's destination, or empty.
std::string chooseAlias() {
  const std::vector<Alias> aliases = LoadAliases();
  if (aliases.empty()) {
    SayMessage("FLSEMAPE", 1);
    return {};
  }
  PopupBegin(ConsoleWhereX(), ConsoleWhereY(), 80);
  for (const Alias& alias : aliases) PopupAdd("", alias.name);
  const int chosen = PopupSelect();
  return chosen < 1 ? std::string() : aliases[static_cast<std::size_t>(chosen - 1)].value;
}

}  // namespace

std::string AliasesFileName() {
  std::string name = SuiteIniRead("LUPINETA", "APELIDOS");
  return name.empty() ? std::string(DefaultAliasesFile) : name;
}

bool DestinationIsUsable(std::string_view destination) {
  return !TrimBlanks(destination).empty() && destination.size() <= DestinationMaxLength &&
         std::none_of(destination.begin(), destination.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; });
}

std::vector<Alias> ParseAliases(std::string_view text) {
  std::vector<Alias> aliases;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (!isEntry(line)) continue;
    Alias alias = aliasFrom(line);
    if (DestinationIsUsable(alias.value) && DestinationIsUsable(alias.name)) aliases.push_back(std::move(alias));
  }
  std::stable_sort(aliases.begin(), aliases.end(), lessIgnoringCase);
  return aliases;
}

std::vector<Alias> LoadAliases() {
  std::ifstream in(NativeReadPath(AliasesFileName()), std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ParseAliases(text);
}

std::string AskDestination() {
  const int rowBelow = ConsoleWhereY() + 1;
  SayMessage("FLINFDST", 1);
  const int column = ConsoleWhereX();
  const int row = ConsoleWhereY();
  std::string typed;
  const std::uint8_t ending = FieldEditToEdge(typed, column, row, DestinationMaxLength);
  std::string destination(TrimBlanks(typed));
  if (!destination.empty() && destination.front() != '*' &&
      (ending == KeyEnter || ending == KeyEscape)) {
    ConsoleGotoXY(column, row);
    ConsoleWriteLn(destination);
  } else {
    ConsoleWriteLn();
    destination = chooseAlias();
  }
  ConsoleGotoXY(1, rowBelow);
  ClearBelowCursor();
  if (!destination.empty()) ConsoleWriteLn(destination);
  ConsoleWriteLn();
  return destination;
}
