#pragma once
// The text of a mail header as the program reads it: the value unfolded and its RFC 2047
// encoded words decoded into Windows-1252, whatever the charset the sender's client chose.

#include <string>
#include <string_view>

// Decodes a header value (without its "Name:"): line breaks of a folded value are removed;
// encoded words "=?charset?B?...?=" and "=?charset?Q?...?=" (any case, an RFC 2231 language
// after "*" ignored) are decoded, the blanks between two adjacent ones dropped and the bytes of
// adjacent words in one charset joined before they are converted (a character may be split
// between them). Charsets: UTF-8, ISO-8859-1, ISO-8859-15, Windows-1252 and US-ASCII; a word in
// any other charset, or malformed, stays as written. Text outside the words that is valid UTF-8
// is converted, else taken as Windows-1252 (the raw Latin-1 of older messages). UTF-8 converts
// as Cp1252FromUtf8Named does: nothing is dropped. Control bytes become blanks.
std::string HeaderTextDecode(std::string_view value);
