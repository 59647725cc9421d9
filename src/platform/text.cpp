#include "platform/text.h"

#include <charconv>
#include <cstdint>

namespace {

// Code points of the bytes 0x80-0x9F. The five bytes that Windows-1252 leaves undefined map to
// the C1 control with the same number, as the Windows converter does, so every byte round-trips.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are enough, as the largest code passed in is 0x2122 from the table. For example
// 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The 1252 byte for a code point, or -1 when the code page has none.
int cp1252Byte(std::uint32_t code) {
  // Outside 0x80-0x9F the byte and the code point are the same number, so only the rest needs the
  // table: 0x20AC is entry 0 and gives byte 0x80.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i) {
    if (HighControls[i] == code) return 0x80 + i;
  }
  return -1;
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when it is malformed.
std::size_t decodeUtf8(std::string_view text, std::size_t i, std::uint32_t& code) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length;
  // The smallest code that needs this length; anything below it is an overlong form.
  std::uint32_t minimum;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // The sequence is cut off by the end of the text.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms, codes past the Unicode range and surrogates. C0 80, for instance,
  // decodes to 0, which is below the minimum of 0x80.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// How many bytes from text[i] on are ASCII (the same in both encodings): copied in one piece,
// which makes converting a folder's worth of file names cheap.
std::size_t asciiRun(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
  return end - i;
}

// Base letters of U+0100-U+017F (Latin Extended-A): names from other European languages read
// with the accent left out ("Lukasz" for the Polish L with stroke). The few that Windows-1252
// holds never get here.
constexpr std::string_view LatinExtendedBases =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(LatinExtendedBases.size() == 0x80);

bool isPictograph(std::uint32_t code) {
  return (code >= 0x1F000 && code <= 0x1FAFF) || (code >= 0x2600 && code <= 0x27BF) ||
         (code >= 0x2B00 && code <= 0x2BFF);
}

// Marks that only shape the character before them: joiners, variation selectors, the keycap,
// skin tones and the tags of subdivision flags.
bool isShapingMark(std::uint32_t code) {
  return code == 0x200D || code == 0x20E3 || (code >= 0xFE00 && code <= 0xFE0F) ||
         (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F);
}

constexpr std::string_view EmojiName = "[emoji]";
constexpr std::string_view SymbolName = "[s\xEDmbolo]";

// Appends the name of a character outside the code page; a run of the same name is said once.
void appendNamed(std::string& out, std::uint32_t code, std::size_t& namedEnd) {
  if (code >= 0x100 && code < 0x100 + LatinExtendedBases.size()) {
    out += LatinExtendedBases[code - 0x100];
    return;
  }
  if (isShapingMark(code)) return;
  const std::string_view name = isPictograph(code) ? EmojiName : SymbolName;
  if (namedEnd == out.size() && std::string_view(out).ends_with(name)) return;
  out += name;
  namedEnd = out.size();
}

// The conversion of both UTF-8 readers: named keeps everything (characters outside the code page
// named, malformed bytes taken as Windows-1252), else both are dropped.
std::string fromUtf8(std::string_view text, bool* valid, bool named) {
  std::string out;
  out.reserve(text.size());
  if (valid) *valid = true;
  std::size_t namedEnd = std::string::npos;  // where the last name appended ends
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t run = asciiRun(text, i);
    out.append(text.substr(i, run));
    i += run;
    if (i == text.size()) break;
    std::uint32_t code = 0;
    std::size_t length = decodeUtf8(text, i, code);
    if (length == 0) {
      if (valid) *valid = false;
      if (named) out += text[i];
      ++i;
      continue;
    }
    i += length;
    if (int byte = cp1252Byte(code); byte >= 0) out += static_cast<char>(byte);
    else if (named) appendNamed(out, code, namedEnd);
  }
  return out;
}

}  // namespace

std::string Utf8FromCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t run = asciiRun(text, i);
    out.append(text.substr(i, run));
    i += run;
    if (i == text.size()) break;
    auto byte = static_cast<unsigned char>(text[i]);
    appendUtf8(out, byte < 0xA0 ? HighControls[byte - 0x80] : byte);
  }
  return out;
}

std::string Cp1252FromUtf8(std::string_view text, bool* valid) { return fromUtf8(text, valid, false); }

std::string Cp1252FromUtf8Named(std::string_view text, bool* valid) { return fromUtf8(text, valid, true); }

unsigned char UpperCp1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // The accented capitals lie 32 below their small letters, as 0xE9 and 0xC9 do. 0xF7 is the
  // division sign, not a letter.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

std::string Cp1252FromFileName(std::string_view name) {
  bool valid = false;
  std::string converted = Cp1252FromUtf8(name, &valid);
  return valid ? converted : std::string(name);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCp1252(a[i]) != UpperCp1252(b[i])) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // A non-blank exists here, so the second search succeeds too. Two blanks, "ab" and a blank give
  // first 2, last 3 and length 2.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<int> ParseWholeNumber(std::string_view text) {
  const std::string_view digits = TrimBlanks(text);
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The end must be reached, so "12a", where parsing stops at the a, is refused like an overflow
  // or an empty text.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}
