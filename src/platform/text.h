#pragma once
// Windows-1252 <-> UTF-8 at the boundaries (window, clipboard, file names).

#include <optional>
#include <string>
#include <string_view>

std::string Utf8FromCp1252(std::string_view text);
// Characters outside Windows-1252 are dropped. strict: answers an empty optional-like false
// through valid when the input is not valid UTF-8 (used for file names read from disk).
std::string Cp1252FromUtf8(std::string_view text, bool* valid = nullptr);
// Like Cp1252FromUtf8, but nothing is lost: a letter of Latin Extended-A gives its base letter
// ("L" for the Polish L with stroke), an emoji "[emoji]", any other character outside the code
// page "[s\xEDmbolo]" (a run of the same name said once; joiners, variation selectors and skin
// tones belong to the emoji before them), and a byte that begins no valid sequence is taken as
// a Windows-1252 byte. valid tells whether the whole text was valid UTF-8.
std::string Cp1252FromUtf8Named(std::string_view text, bool* valid = nullptr);
// A file name as the file system holds it, read as Windows-1252: converted when it is valid
// UTF-8, else taken byte for byte.
std::string Cp1252FromFileName(std::string_view name);

// Compares two Windows-1252 texts ignoring the case of letters (accented ones included).
bool EqualIgnoringCase(std::string_view a, std::string_view b);
unsigned char UpperCp1252(unsigned char c);

// The text without the blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);
// The text, blanks at both ends aside, as a whole decimal number (an optional sign); empty when
// it is anything else, too large for an int included.
std::optional<int> ParseWholeNumber(std::string_view text);
