#pragma once
// Base64 (RFC 4648 alphabet, "=" padding) for strings and files. Bytes are handed through
// unchanged: no character-set conversion anywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Padded base64 without line breaks; empty input gives empty output.
std::string Base64EncodeText(std::string_view bytes);
// Decodes every alphabet character and skips all others ("=", spaces, line ends, bytes above
// 127) wherever they stand. A single value left over at the end is dropped.
std::string Base64DecodeText(std::string_view text);
// Like Base64DecodeText, but the first "=" ends the decoding (a header word's payload).
std::string Base64DecodeWord(std::string_view text);

// Base64DecodeText over a text given in blocks of any size: the values of a group that a block
// leaves unfinished are carried into the next. The decoded bytes of all blocks and the finish
// are those of Base64DecodeText of the whole text.
struct Base64Stream {
  std::uint32_t bits = 0;
  int values = 0;
};
// Decodes one block into out, which has room for text.size() / 4 * 3 + 3 bytes; the count written.
std::size_t Base64DecodeBlock(Base64Stream& stream, std::string_view text, char* out);
// The bytes of the values left after the last block (at most 2) into out; the stream starts over.
std::size_t Base64DecodeFinish(Base64Stream& stream, char* out);

// Writes the base64 text of the whole binary file as CR LF lines of 64 characters (the last
// shorter). File names are the program's own (NativePath rules). False when the binary file
// cannot be read to its end or the text file cannot be written; what was encoded before a
// failed read is still written.
bool Base64EncodeFile(std::string_view binaryFile, std::string_view textFile);
// Decodes a base64 text file up to its end or its first "=" into a binary file (created or
// truncated). True only when both files opened and every byte was written.
bool Base64DecodeFile(std::string_view textFile, std::string_view binaryFile);
