#include "mail/mime.h"

#include <algorithm>
#include <memory>
#include <span>

#include "platform/base64.h"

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

// Decodes the escapes of the pieces joined into one line, walking from its end: a decoded byte
// joins the part already walked, and an "=" before it may take it as a digit, so each escape
// decodes once. The walked part is built from the end of out backwards; a step reads only its
// first two bytes, which keeps the walk linear.
std::string decodeWalk(std::span<const std::string_view> pieces) {
  std::size_t total = 0;
  for (const std::string_view piece : pieces) total += piece.size();
  // Not zero-filled: only the bytes written are read.
  const std::unique_ptr<char[]> out(new char[total]);
  std::size_t front = total;  // out[front..] is the part walked
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    for (std::size_t i = piece->size(); i-- > 0;) {
      const char c = (*piece)[i];
      if (c == '=' && total - front >= 2) {
        const int high = hexValue(out[front]);
        const int low = hexValue(out[front + 1]);
        if (high >= 0 && low >= 0) {
          out[++front] = static_cast<char>(high * 16 + low);
          continue;
        }
      }
      out[--front] = c;
    }
  }
  return std::string(out.get() + front, total - front);
}

constexpr std::string_view PhraseWordStart = "=?windows-1252?Q?";
// The room "From: " takes on the first line of a header.
constexpr std::size_t HeaderNameRoom = 6;
// An encoded word is split only when its line would pass the mail transport's limit: readers
// disagree on two side by side, but a line over the limit does not arrive at all.
constexpr std::size_t LongestWordPayload = MailLineLimit - 100;

// Characters that RFC 2047 lets stand for themselves in an encoded word of a phrase.
bool phraseWordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!*+-/").find(static_cast<char>(c)) != std::string_view::npos;
}

bool printableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

bool hasSpecials(std::string_view text) {
  return text.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos;
}

// A word of a display name that goes into the header as it stands: printable ASCII without
// specials that fits on a line, and that a reader cannot take for the start of an encoded word.
bool plainPhraseWord(std::string_view word) {
  return !word.empty() && word.size() <= LongestWordPayload && printableAscii(word) && !hasSpecials(word) &&
         word.find("=?") == std::string_view::npos;
}

// The text as "=?windows-1252?Q?...?=", split into several words (folded) only past
// LongestWordPayload.
std::string encodePhraseWord(std::string_view text) {
  std::string out, word;
  const auto endWord = [&] {
    if (!out.empty()) out += "\r\n ";
    out.append(PhraseWordStart).append(word).append("?=");
    word.clear();
  };
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    std::string piece(1, ch);
    if (c == ' ') piece = "_";
    else if (!phraseWordChar(c)) piece = {'=', HexDigits[c >> 4], HexDigits[c & 15]};
    if (word.size() + piece.size() > LongestWordPayload) endWord();
    word += piece;
  }
  endWord();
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

std::string QuotedPrintableDecodeLine(std::string_view line) { return decodeWalk({&line, 1}); }

std::vector<std::string> QuotedPrintableDecodeLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // The pieces of the line being joined, each soft break already taken off; a soft break is
  // the last byte of all the pieces so far, which an empty line leaves where it was. The pieces
  // that are not empty are stacked, so the last byte is found at once however the lines run.
  std::vector<std::string_view> pieces;
  std::vector<std::size_t> full;
  pieces.reserve(lines.size());
  bool joining = false;
  for (const std::string& line : lines) {
    if (!line.empty()) full.push_back(pieces.size());
    pieces.emplace_back(line);
    joining = !full.empty() && pieces[full.back()].back() == '=';
    if (joining) {
      std::string_view& last = pieces[full.back()];
      last.remove_suffix(1);
      if (last.empty()) full.pop_back();
      continue;
    }
    out.push_back(decodeWalk(pieces));
    pieces.clear();
    full.clear();
  }
  if (joining) out.push_back(decodeWalk(pieces));
  return out;
}

std::string EncodeHeaderWord(std::string_view text) {
  return "=?iso-8859-1?B?" + Base64EncodeText(text) + "?=";
}

std::string EncodeHeaderPhrase(std::string_view name) {
  // A name too long for one line of the transport goes as encoded words, which may be split.
  if (printableAscii(name) && name.size() <= LongestWordPayload / 2) {
    if (!hasSpecials(name)) return std::string(name);
    std::string quoted = "\"";
    for (const char c : name) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  // Words that need no encoding stay as they are; each run of the others becomes one encoded
  // word with its blanks inside, so no two encoded words stand side by side: readers disagree
  // on the blank between such two (RFC 2047 drops it, Python's email keeps it).
  std::vector<std::string> pieces;
  std::string run;
  bool inRun = false;
  const auto endRun = [&] {
    if (!inRun) return;
    pieces.push_back(encodePhraseWord(run));
    run.clear();
    inRun = false;
  };
  // The words between single blanks; an empty one (two blanks) joins a run, or its blank
  // would stand between two encoded words.
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find(' ', start), name.size());
    const std::string_view word = name.substr(start, end - start);
    if (plainPhraseWord(word)) {
      endRun();
      pieces.emplace_back(word);
    } else {
      if (inRun) run += ' ';
      run.append(word);
      inRun = true;
    }
    start = end + 1;
  }
  endRun();
  std::string out;
  std::size_t lineLength = HeaderNameRoom;
  for (const std::string& piece : pieces) {
    if (!out.empty()) {
      const bool fold = lineLength + 1 + piece.size() > QuotedPrintableLineLength;
      out += fold ? "\r\n " : " ";
      lineLength = 1 + (fold ? 0 : lineLength);  // the blank, after the fold or not
    }
    out += piece;
    lineLength += piece.size();
  }
  return out;
}
