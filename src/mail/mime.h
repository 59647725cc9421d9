#pragma once
// The MIME encodings of the program's mail: quoted-printable lines of the written note, the
// "=?iso-8859-1?B?" encoded word of the subject header and the display names of the addresses.

#include <string>
#include <string_view>
#include <vector>

// Longest line the mail transport may carry, and the length of the pieces a longer encoded
// line is broken into.
constexpr std::size_t MailLineLimit = 998;
constexpr std::size_t QuotedPrintableLineLength = 76;

// Encodes one line: "=", bytes above 126 and control bytes become "=" and two upper-case hex
// digits; a line that is exactly "." becomes "=2E". An encoded line longer than MailLineLimit
// is broken into pieces of at most 76 characters, each but the last ending in the soft line
// break "=", joined with CR LF: writing the result followed by CR LF gives valid lines.
std::string QuotedPrintableEncodeLine(std::string_view line);
// Decodes the "=" escapes of one line, walking from its end, each exactly once ("=3D41" gives
// "=41"); a decoded byte may be a digit of the escape before it ("=3=41" gives ":"). An "=" in
// the last two positions, or not followed by two hex digits, stays as it is. Linear time.
std::string QuotedPrintableDecodeLine(std::string_view line);
// Decodes the lines of a quoted-printable body: a line ending in the soft line break "=" is
// joined with the next, then each joined line is decoded. Linear in the size of the body.
std::vector<std::string> QuotedPrintableDecodeLines(const std::vector<std::string>& lines);

// "=?iso-8859-1?B?" + base64 of the text + "?=".
std::string EncodeHeaderWord(std::string_view text);
// The display name of a From or To header, so that every reader gets it back: as it stands
// when it is printable ASCII without RFC 5322 specials; a quoted string when it has specials;
// when it holds a byte above 127 (or is too long for one line of the transport), its plain words as they are and each run of the other words
// as one encoded word "=?windows-1252?Q?...?=" (longer than RFC 2047's 75 characters when the
// run is: two encoded words side by side are read differently by different readers), folded
// (CR LF and a blank) where a line would pass 76 characters.
std::string EncodeHeaderPhrase(std::string_view name);
