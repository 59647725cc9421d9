#pragma once
// Stage 1 of the Portuguese voice: a line of text becomes plain Portuguese words.
// Numbers become number words, symbols and non-pause punctuation their names, consonant-only
// words are spelled, abbreviations from the ".abr" list are expanded; the pause punctuation
// ( ! ( ) , . : ; ? and the blank) stays. All texts are Windows-1252. Never fails.

#include <cstdint>
#include <string>
#include <string_view>

// Reads the abbreviation file (lines KEY=expansion, ";" comments), replacing the table; false,
// with an empty table, when it cannot be opened. At most 2000 entries are kept.
bool AbbreviationsLoad(std::string_view path);
void AbbreviationsDiscard();
int AbbreviationCount();
// The expansion of the first entry whose key is the word in upper case; empty when none.
std::string AbbreviationLookup(std::string_view word);

// The stage itself (line format 1).
std::string TextPreprocess(std::string_view text);

// The spoken name of a symbol, letter or digit (empty for codes without a name).
std::string_view SymbolName(unsigned char character);
// "zero", "vinte e um", "mil e duzentos e trinta", "dois milhões " (a group name keeps its
// trailing blank). Values of 16 digits and more go on with "quatrilhão" and "quintilhão".
std::string CardinalWords(std::uint64_t value);
// gender 'm' or 'f': "primeiro", "vigésima primeira"; from 2000 on the cardinal words.
std::string OrdinalWords(std::uint64_t value, char gender);
// The number starting at the digit at index position (0-based) of text, in words; position
// moves past what was read (the digits, thousands separators and an ordinal ending).
std::string NumberWords(std::string_view text, std::size_t& position);
