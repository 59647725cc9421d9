#pragma once
// Shared pieces of the Portuguese voice's text stages: Windows-1252 texts written in UTF-8
// source (checked at compile time), case conversion, character sets and the reading of its
// data files as lines.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace portug {

// A Windows-1252 text from a UTF-8 literal (at most 95 characters); a character outside
// Latin-1 stops the build.
struct Latin1 {
  static constexpr std::size_t Capacity = 96;
  char bytes[Capacity] = {};
  std::size_t size = 0;
  consteval Latin1(const char8_t* utf8) {
    for (std::size_t i = 0; utf8[i] != 0; ++i) {
      unsigned code = utf8[i];
      if (code >= 0x80) {
        if ((code & 0xE0) != 0xC0 || (utf8[i + 1] & 0xC0) != 0x80) throw "not Latin-1";
        code = ((code & 0x1F) << 6) | (utf8[++i] & 0x3F);
      }
      if (size + 1 >= Capacity) throw "text too long";
      bytes[size++] = static_cast<char>(code);
    }
  }
  constexpr operator std::string_view() const { return {bytes, size}; }
  std::string str() const { return std::string(bytes, size); }
};

// 256-entry membership set of byte values, built from a Latin-1 list of characters.
struct ByteSet {
  std::array<bool, 256> has{};
  constexpr bool operator()(unsigned char c) const { return has[c]; }
};
consteval ByteSet MakeByteSet(std::string_view characters, bool bothCases) {
  ByteSet set;
  for (char ch : characters) {
    unsigned char c = static_cast<unsigned char>(ch);
    set.has[c] = true;
    if (bothCases) {
      if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) set.has[c + 32] = true;
      if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) set.has[c - 32] = true;
    }
  }
  return set;
}

// Locale-aware (Windows-1252) case conversion of one character and of a text.
unsigned char Upper(unsigned char c);
unsigned char Lower(unsigned char c);
std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);
// ASCII-only upper case (the rules compare letters this way).
constexpr unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Reads a data file (program notation such as "\kalimu\doraltts\portug.nrl", or a plain path)
// as lines without their line ends (LF or CR LF; a lone CR ends a line too). False when the
// file cannot be opened.
bool ReadLines(std::string_view path, std::vector<std::string>& lines);

}  // namespace portug
