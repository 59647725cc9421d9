#include "mail/mime.h"

#include "mail/base64.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool needsEscape(unsigned char c) { return c == '=' || c > '~' || c < ' '; }

// Breaks an encoded line into pieces of at most QuotedPrintableLineLength characters, each but
// the last ending in a soft line break; an escape is never split.
std::string breakLongLine(const std::string& encoded) {
  constexpr std::size_t room = QuotedPrintableLineLength - 1;  // the soft break takes one
  std::string out;
  out.reserve(encoded.size() + encoded.size() / room * 3 + 3);
  std::size_t start = 0;
  while (encoded.size() - start > QuotedPrintableLineLength) {
    std::size_t end = start + room;
    // Step back when the cut would fall inside "=XX".
    if (encoded[end - 1] == '=') end -= 1;
    else if (encoded[end - 2] == '=') end -= 2;
    out.append(encoded, start, end - start);
    out += "=\r\n";
    start = end;
  }
  out.append(encoded, start, std::string::npos);
  return out;
}

}  // namespace

std::string QuotedPrintableEncodeLine(std::string_view line) {
  if (line == ".") return "=2E";
  std::string out;
  out.reserve(line.size() + line.size() / 4);
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (needsEscape(c)) {
      out += '=';
      out += HexDigits[c >> 4];
      out += HexDigits[c & 15];
    } else {
      out += ch;
    }
  }
  if (out.size() > MailLineLimit) return breakLongLine(out);
  return out;
}

std::string QuotedPrintableDecodeLine(std::string_view line) {
  std::string out(line);
  // Walking backwards decodes each escape once: a decoded "=" lies behind the walk.
  for (std::size_t i = out.size() >= 3 ? out.size() - 3 + 1 : 0; i-- > 0;) {
    if (out[i] != '=' || i + 2 >= out.size()) continue;
    const int high = hexValue(out[i + 1]);
    const int low = hexValue(out[i + 2]);
    if (high < 0 || low < 0) continue;
    out.replace(i, 3, 1, static_cast<char>(high * 16 + low));
  }
  return out;
}

std::vector<std::string> QuotedPrintableDecodeLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::string joined;
  bool joining = false;
  for (const std::string& line : lines) {
    joined += line;
    joining = !joined.empty() && joined.back() == '=';
    if (joining) {
      joined.pop_back();
      continue;
    }
    out.push_back(QuotedPrintableDecodeLine(joined));
    joined.clear();
  }
  if (joining) out.push_back(QuotedPrintableDecodeLine(joined));
  return out;
}

std::string EncodeHeaderWord(std::string_view text) {
  return "=?iso-8859-1?B?" + Base64EncodeText(text) + "?=";
}
