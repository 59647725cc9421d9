#include "widgets/form.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "console/keyboard.h"
#include "console/window.h"
#include "platform/text.h"
#include "speech/speech.h"
#include "widgets/line_editor.h"
#include "widgets/popup.h"
#include "widgets/screen_review.h"
#include "widgets/widget_text.h"

namespace {

enum class FieldKind : std::uint8_t { Text = 0, Integer = 1, YesNo = 3 };

// One field, record TCampo, bound to the caller's variable of its kind.
struct TCampo {
  std::string soundKey;
  std::string label;
  std::string value;
  std::string choices;  // "|"-separated; empty when the field has none
  int maxLength = 0;
  FieldKind kind = FieldKind::Text;
  std::string* text = nullptr;
  int* integer = nullptr;
  bool* yesNo = nullptr;
};

constexpr int labelBackground = 4;
constexpr int valueBackground = 0;
constexpr int yellow = 14;
constexpr int choicesBackground = 5;
constexpr std::size_t storedTextLength = 255;

std::vector<TCampo> fields;
int topRow = 1;
int labelWidth = 28;
int scroll = 0;  // form rows hidden above the top row

int windowHeight() {
  const ConsoleRect window = ConsoleGetWindow();
  return window.bottom - window.top + 1;
}

int fieldCount() { return static_cast<int>(fields.size()); }
int rowOf(int index) { return topRow + index - 1 - scroll; }
int displayWidth(const TCampo& field) { return std::max(0, std::min(field.maxLength, 79 - labelWidth)); }

void drawField(int index, bool current) {
  const int row = rowOf(index);
  if (row < topRow || row > windowHeight()) return;
  const TCampo& field = fields[static_cast<std::size_t>(index - 1)];
  const std::uint8_t normal = ConsoleTextAttr();
  std::string label = WidgetDisplayText(field.label) + " ";
  label = label.size() >= static_cast<std::size_t>(labelWidth)
              ? label.substr(0, static_cast<std::size_t>(labelWidth))
              : std::string(static_cast<std::size_t>(labelWidth) - label.size(), ' ') + label;
  ConsoleGotoXY(1, row);
  ConsoleSetBackColor(labelBackground);
  ConsoleWriteText(label.data(), label.size());
  std::string value = WidgetDisplayText(field.value);
  value.resize(static_cast<std::size_t>(displayWidth(field)), ' ');
  ConsoleSetTextAttr(normal);
  ConsoleSetBackColor(valueBackground);
  if (current) ConsoleSetTextColor(yellow);
  ConsoleWriteText(value.data(), value.size());
  ConsoleSetTextAttr(normal);
  ConsoleSetBackColor(valueBackground);
  ConsoleClearToEol();
  ConsoleSetTextAttr(normal);
}

void drawAll() {
  for (int i = 1; i <= fieldCount(); ++i) drawField(i, false);
}

// Scrolls one row at a time until the field's row lies between the top row and the last row.
void makeVisible(int index) {
  if (fields.empty()) return;
  index = std::clamp(index, 1, fieldCount());
  const int lastRow = std::max(windowHeight(), topRow);
  bool moved = false;
  while (rowOf(index) > lastRow) ++scroll, moved = true;
  while (rowOf(index) < topRow) --scroll, moved = true;
  if (moved) drawAll();
}

std::vector<std::string> splitChoices(const std::string& choices) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const auto bar = choices.find('|', from);
    parts.push_back(choices.substr(from, bar - from));
    if (bar == std::string::npos) return parts;
    from = bar + 1;
  }
}

void offerChoices(TCampo& field) {
  const std::vector<std::string> choices = splitChoices(field.choices);
  std::size_t widest = 1;
  for (const auto& choice : choices) widest = std::max(widest, choice.size());
  PopupOpen(ConsoleWhereX(), ConsoleWhereY(), static_cast<int>(widest), static_cast<int>(choices.size()),
            choicesBackground);
  for (const auto& choice : choices) PopupAdd("", choice);
  const int chosen = PopupRun();
  if (chosen >= 1) field.value = choices[static_cast<std::size_t>(chosen - 1)];
}

std::uint8_t editField(int index) {
  TCampo& field = fields[static_cast<std::size_t>(index - 1)];
  drawField(index, true);
  if (!PlaySoundKeyIfPresent(field.soundKey)) SpeakText(field.label);
  while (SpeechBusy()) ConsoleWaitMessage();
  SpeakText(field.value);
  std::uint8_t key = FieldEdit(field.value, labelWidth + 1, rowOf(index), field.maxLength, displayWidth(field));
  if (key == 67 && !field.choices.empty()) offerChoices(field);
  drawField(index, false);
  return key;
}

// The leading digits as a number, 0 when there are none; too many digits give the largest one.
int leadingNumber(const std::string& text) {
  long long number = 0;
  for (char c : text) {
    if (!WidgetIsDigit(c)) break;
    number = std::min<long long>(number * 10 + (c - '0'), INT_MAX);
  }
  return static_cast<int>(number);
}

void storeValues() {
  for (TCampo& field : fields) {
    switch (field.kind) {
      case FieldKind::Text: *field.text = field.value.substr(0, storedTextLength); break;
      case FieldKind::Integer: *field.integer = leadingNumber(std::string(TrimBlanks(field.value))); break;
      case FieldKind::YesNo: {
        const std::string value(TrimBlanks(field.value));
        if (!value.empty()) *field.yesNo = UpperText(value.substr(0, 1)) != "N";
        break;
      }
    }
  }
}

void addField(TCampo field) {
  if (fieldCount() >= FormMaxFields) return;
  fields.push_back(std::move(field));
}

}  // namespace

void FormBegin() {
  fields.clear();
  topRow = ConsoleWhereY();
  scroll = 0;
}

void FormAddText(std::string_view soundKey, std::string_view label, std::string& variable, int maxLength) {
  TCampo field{std::string(soundKey), std::string(label), variable, {}, std::clamp(maxLength, 0, FieldMaxLength),
               FieldKind::Text, &variable, nullptr, nullptr};
  addField(std::move(field));
}

void FormAddInteger(std::string_view soundKey, std::string_view label, int& variable) {
  addField(TCampo{std::string(soundKey), std::string(label), std::to_string(variable), {}, 10, FieldKind::Integer,
                  nullptr, &variable, nullptr});
}

void FormAddYesNo(std::string_view soundKey, std::string_view label, bool& variable) {
  addField(TCampo{std::string(soundKey), std::string(label), variable ? "SIM" : "N\xC3O", "SIM|N\xC3O", 10,
                  FieldKind::YesNo, nullptr, nullptr, &variable});
}

std::uint8_t FormRun() {
  scroll = 0;
  drawAll();
  FlushKeys();
  int current = 1;
  std::uint8_t key = 27;
  for (bool finished = false; !finished;) {
    makeVisible(current);
    bool alt = false;
    if (current < 1 || current > fieldCount()) {
      ConsoleGotoXY(1, current < 1 || fields.empty() ? topRow : rowOf(fieldCount()));
      SpeechBeep();
      key = ConsoleReadKey();
      alt = ConsoleKeyModifiers().alt;
      if (key == 0) key = ConsoleReadKey();
    } else {
      key = editField(current);
      alt = ConsoleKeyModifiers().alt;
    }
    switch (key) {
      case 9: case 13: case 80: ++current; break;
      case 72: --current; break;
      case 113: current = 1; break;
      case 114: current = fieldCount(); break;
      case 27: case 73: case 81: finished = true; break;
      case 102:
        if (alt) ScreenReview();
        break;
      default: break;
    }
    current = std::clamp(current, 0, fieldCount() + 1);
  }
  storeValues();
  ConsoleGotoXY(1, std::min(rowOf(fieldCount()) + 1, windowHeight()));
  fields.clear();
  return key;
}

void FormSetLabelWidth(int width) { labelWidth = std::clamp(width, 1, 78); }
