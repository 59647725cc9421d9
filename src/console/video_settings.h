#pragma once
// The display settings of the console window: section "VIDEO" (and the braille keyboard mode of
// "BRAILLE") of the suite settings file, read once when the window opens.

#include <array>
#include <cstdint>
#include <string>

// The font the screen's character cells are drawn with: a face name and the cell size.
struct ConsoleCellFont {
  std::string face;
  int height = 0;  // cell height in pixels
  int width = 0;   // average character width in pixels
  int weight = 0;  // 100..900
};

struct VideoSettings {
  std::array<std::uint8_t, 16> colourMap{};  // colour index -> palette entry (above 15: black)
  bool coloursEnabled = true;
  // "LENTO": scroll by moving the window's pixels. The window's pixels are the console's own,
  // so it always scrolls that way and the setting changes nothing.
  bool scrollByCopy = false;
  bool startMaximized = false;
  std::uint8_t attribute = 15;  // background << 4 | foreground
  int brailleKeyboardMode = 0;  // 0..3
  ConsoleCellFont font;
};

// Reads the settings for a desktop work area of the given size. Font values already set in
// preset (a face, or a size or weight above 0) are kept. Absent keys take their defaults; a
// number that cannot be read counts as its leading digits; sizes that make no font (0, negative,
// huge) fall back to the work-area default or are brought into range.
VideoSettings VideoSettingsRead(int workWidth, int workHeight, const ConsoleCellFont& preset = {});

// The whole number a setting value stands for: the value itself when it is one (an optional
// sign, digits, blanks around), otherwise its leading digits, 0 when there are none. Saturates
// instead of overflowing.
long SettingNumber(std::string_view value);
