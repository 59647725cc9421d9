#include "console/video_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <climits>

#include "console/suite_ini.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

// Values are read as the settings were always read: through an 80-character buffer.
constexpr std::size_t ValueLength = 79;
constexpr int LargestFont = 200;
constexpr int SmallestFont = 6;

// The settings file's place is found once for all the keys read.
struct Reader {
  std::string file = SuiteIniPath();
  std::string operator()(std::string_view section, std::string_view key, std::string_view fallback) const {
    return IniReadString(file, section, key, fallback, ValueLength);
  }
};

bool isYes(const std::string& value) {
  return !value.empty() && std::toupper(static_cast<unsigned char>(value[0])) == 'S';
}

bool isWholeNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

long digitsValue(std::string_view digits) {
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    value = value > (LONG_MAX - 9) / 10 ? LONG_MAX : value * 10 + (c - '0');
  }
  return value;
}

std::uint8_t paletteEntry(long value) {
  return static_cast<std::uint8_t>(value < 0 || value > 255 ? 255 : value);
}

void readColourMap(const std::string& list, std::array<std::uint8_t, 16>& map) {
  std::string_view rest = list;
  for (std::size_t i = 0; i < map.size() && !rest.empty(); ++i) {
    const std::size_t comma = rest.find(',');
    const std::string_view entry = rest.substr(0, comma);
    if (!isWholeNumber(entry)) {
      map[i] = paletteEntry(digitsValue(TrimBlanks(entry)));
      return;
    }
    map[i] = paletteEntry(SettingNumber(entry));
    if (comma == std::string_view::npos) return;
    rest.remove_prefix(comma + 1);
  }
}

// Font sizes: a negative size means the same size (as font heights always did), 0 or nothing
// takes the default, anything huge is brought down to what a screen can show.
int fontSize(const std::string& value, int fallback, bool zeroAllowed) {
  if (value.empty()) return fallback;
  long size = std::labs(SettingNumber(value));
  if (size == 0) return zeroAllowed ? 0 : fallback;
  return static_cast<int>(std::clamp(size, static_cast<long>(SmallestFont), static_cast<long>(LargestFont)));
}

}  // namespace

long SettingNumber(std::string_view value) {
  value = TrimBlanks(value);
  if (!isWholeNumber(value)) return digitsValue(value);
  const bool negative = value[0] == '-';
  if (value[0] == '-' || value[0] == '+') value.remove_prefix(1);
  const long magnitude = digitsValue(value);
  return negative ? -magnitude : magnitude;
}

VideoSettings VideoSettingsRead(int workWidth, int workHeight, const ConsoleCellFont& preset) {
  const Reader read;
  VideoSettings settings;
  for (std::size_t i = 0; i < settings.colourMap.size(); ++i) {
    settings.colourMap[i] = static_cast<std::uint8_t>(i);
  }
  readColourMap(read("VIDEO", "TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"), settings.colourMap);
  settings.coloursEnabled = !isYes(read("VIDEO", "CORESFIXAS", "N"));
  settings.scrollByCopy = isYes(read("VIDEO", "LENTO", "N"));

  long background = 0, foreground = 7;
  if (const std::string value = read("VIDEO", "CORFUNDO", "0"); !value.empty()) {
    background = SettingNumber(value);
  }
  if (const std::string value = read("VIDEO", "CORLETRA", "15"); !value.empty()) {
    foreground = SettingNumber(value);
  }
  // background * 16 OR foreground, kept to one byte.
  settings.attribute = static_cast<std::uint8_t>(((static_cast<unsigned long>(background) & 0x0F) << 4 |
                                                  static_cast<unsigned long>(foreground)) & 0xFF);

  const std::string mode = read("BRAILLE", "MODO", "0");
  settings.brailleKeyboardMode = mode.empty() ? 0 : static_cast<unsigned char>(mode[0]) & 3;

  ConsoleCellFont& font = settings.font;
  font = preset;
  if (font.face.empty()) font.face = read("VIDEO", "FONTE", "Lucida Console");
  if (font.width <= 0) {
    const int fallback = static_cast<int>(std::nearbyint(std::max(workWidth, 0) / 1024.0 * 13));
    font.width = fontSize(read("VIDEO", "LARGURALETRA", ""), fallback, true);
  }
  if (font.height <= 0) {
    const int fallback = static_cast<int>(std::nearbyint(std::max(workHeight, 0) / 734.0 * 28));
    font.height = fontSize(read("VIDEO", "ALTURALETRA", ""), std::max(fallback, SmallestFont), false);
  }
  if (font.weight <= 0) {
    const long weight = SettingNumber(read("VIDEO", "PESOLETRA", "700"));
    font.weight = static_cast<int>(weight <= 0 ? 400 : std::min(weight, 1000L));
  }
  settings.startMaximized = !isYes(read("VIDEO", "CANTOTELA", "SIM"));
  return settings;
}
