#include "platform/header_text.h"

#include <algorithm>
#include <optional>

#include "platform/base64.h"
#include "platform/text.h"

namespace {

enum class Charset { Utf8, Latin1, Latin9, Windows1252 };

std::optional<Charset> charsetNamed(std::string_view name) {
  name = name.substr(0, name.find('*'));
  const auto is = [name](std::string_view known) { return EqualIgnoringCase(name, known); };
  if (is("utf-8") || is("utf8")) return Charset::Utf8;
  if (is("iso-8859-1") || is("iso8859-1") || is("latin1") || is("us-ascii")) return Charset::Latin1;
  if (is("iso-8859-15") || is("iso8859-15") || is("latin-9")) return Charset::Latin9;
  if (is("windows-1252") || is("cp1252")) return Charset::Windows1252;
  return std::nullopt;
}

// The eight places where ISO-8859-15 differs from Latin-1, and the Windows-1252 bytes of their
// characters (the euro sign, S, s, Z and z with caron, the two ligatures, Y with diaeresis).
constexpr unsigned char Latin9Bytes[] = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};
constexpr unsigned char Latin9In1252[] = {0x80, 0x8A, 0x9A, 0x8E, 0x9E, 0x8C, 0x9C, 0x9F};

std::string fromCharset(std::string_view bytes, Charset charset) {
  if (charset == Charset::Utf8) return Cp1252FromUtf8Named(bytes);
  std::string out(bytes);
  if (charset == Charset::Latin9) {
    for (char& c : out) {
      for (std::size_t k = 0; k < sizeof Latin9Bytes; ++k) {
        if (static_cast<unsigned char>(c) == Latin9Bytes[k]) c = static_cast<char>(Latin9In1252[k]);
      }
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The Q encoding: "_" is a blank, "=XX" a byte; anything else stands for itself.
std::string decodeQ(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = i + 2 < text.size() && text[i] == '=' ? hexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i] == '_' ? ' ' : text[i];
    }
  }
  return out;
}

struct Word {
  Charset charset;
  std::string bytes;
  std::size_t length;  // of the word as written
};

// The next place at or after a position where one of a few bytes stands, remembered: the
// places asked for only grow, so a value full of "=?" that never ends a word is still read in
// linear time.
struct NextPlace {
  std::string_view text;
  std::string_view what;
  bool anyOf;  // any one byte of what, else what as a whole
  std::size_t found = 0;
  bool searched = false;

  std::size_t from(std::size_t start) {
    if (!searched || (found != std::string_view::npos && found < start)) {
      found = anyOf ? text.find_first_of(what, start) : text.find(what, start);
      searched = true;
    }
    return found;
  }
};

struct WordSearch {
  NextPlace close, blank;
};

// The encoded word at text[start], when it is one in a known charset.
std::optional<Word> encodedWord(std::string_view text, std::size_t start, WordSearch& search) {
  if (text.substr(start, 2) != "=?") return std::nullopt;
  const std::size_t charsetEnd = text.find('?', start + 2);
  if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= text.size() || text[charsetEnd + 2] != '?') {
    return std::nullopt;
  }
  const std::size_t payloadStart = charsetEnd + 3;
  const std::size_t end = search.close.from(payloadStart);
  if (end == std::string_view::npos || search.blank.from(payloadStart) < end) return std::nullopt;
  const std::optional<Charset> charset = charsetNamed(text.substr(start + 2, charsetEnd - start - 2));
  if (!charset) return std::nullopt;
  const std::string_view payload = text.substr(payloadStart, end - payloadStart);
  const char encoding = text[charsetEnd + 1];
  const std::size_t length = end + 2 - start;
  if (encoding == 'B' || encoding == 'b') return Word{*charset, Base64DecodeWord(payload), length};
  if (encoding == 'Q' || encoding == 'q') return Word{*charset, decodeQ(payload), length};
  return std::nullopt;
}

// Text between encoded words: UTF-8 when it is valid, else Windows-1252 as it stands.
std::string fromRawText(std::string_view text) {
  bool valid = false;
  std::string converted = Cp1252FromUtf8Named(text, &valid);
  return valid ? converted : std::string(text);
}

// A value stays one line: a decoded line break would make a header line of its own in a reply.
std::string blankControls(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string HeaderTextDecode(std::string_view value) {
  // Most values hold no encoded word and are one line.
  if (value.find("=?") == std::string_view::npos && value.find_first_of("\r\n") == std::string_view::npos) {
    return blankControls(fromRawText(value));
  }
  std::string unfolded;
  unfolded.reserve(value.size());
  for (const char c : value) {
    if (c != '\r' && c != '\n') unfolded += c;
  }
  const std::string_view text = unfolded;
  std::string out, raw, joined;  // raw: text not yet converted; joined: bytes of adjacent words
  Charset joinedCharset = Charset::Latin1;
  const auto flushWords = [&] {
    out += fromCharset(joined, joinedCharset);
    joined.clear();
  };
  const auto flushRaw = [&] {
    out += fromRawText(raw);
    raw.clear();
  };
  WordSearch search{{text, "?=", false}, {text, " \t", true}};
  bool afterWord = false;
  for (std::size_t i = 0; i < text.size();) {
    std::optional<Word> word = text[i] == '=' ? encodedWord(text, i, search) : std::nullopt;
    if (!word) {
      raw += text[i++];
      continue;
    }
    // Only blanks between this word and the one before: they are not part of the text.
    const bool adjacent = afterWord && std::all_of(raw.begin(), raw.end(), isBlank);
    if (adjacent) raw.clear();
    if (!adjacent || word->charset != joinedCharset) flushWords();
    flushRaw();
    joinedCharset = word->charset;
    joined += word->bytes;
    afterWord = true;
    i += word->length;
  }
  flushWords();
  flushRaw();
  return blankControls(std::move(out));
}
