/*
 * Converts the case of Windows-1252 text byte by byte and splits a whole file, read as raw bytes,
 * into lines for the voice's table loaders.
 */
#include "tradutor/portug/latin1.h"

#include <fstream>
#include <iterator>

#include "platform/paths.h"
#include "platform/text.h"

namespace portug {

unsigned char Upper(unsigned char c) { return UpperCp1252(c); }

unsigned char Lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign 0xF7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  return out;
}

bool ReadLines(std::string_view path, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream file(NativeReadPath(path), std::ios::binary);
  if (!file) return false;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    lines.emplace_back(bytes, start, i - start);
    // A CR LF pair is one line end; without this step it would add an empty line after each line.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a line end still counts, while a closing line end adds no empty line.
  if (start < bytes.size()) lines.emplace_back(bytes, start, bytes.size() - start);
  return true;
}

}  // namespace portug
