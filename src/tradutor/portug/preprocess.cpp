/*
 * Rewrites Windows-1252 text into words for the later stages: numbers, symbols, abbreviations and
 * words without vowels are spelled out in Portuguese. TextPreprocess walks the text once with a
 * position p and picks a branch by the character there. Digits go to NumberWords, which moves the
 * same p past what it consumed and hands the value to CardinalWords or OrdinalWords. Abbreviations
 * come from a shared table that AbbreviationsLoad has to fill beforehand; while it is empty, none
 * is expanded.
 */
#include "tradutor/portug/preprocess.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/text.h"
#include "tradutor/portug/latin1.h"

using portug::Latin1;

namespace {

constexpr std::size_t MaxAbbreviations = 2000;
constexpr std::size_t MaxExpansion = 999;

struct Abbreviation {
  std::string key;
  std::string expansion;
};
// Stays in file order, since the lookup takes the first match: of two entries with one key, the
// earlier wins.
std::vector<Abbreviation> abbreviations;

constexpr portug::ByteSet Letters =
    portug::MakeByteSet(Latin1(u8"ABCDEFGHIJKLMNOPQRSTUVWXYZÀÁÂÃÇÉÊÌÍÑÓÔÕÙÚÜ"), true);
// A letter outside this set counts as a vowel in TextPreprocess; W and Y are in it and count as
// consonants.
constexpr portug::ByteSet ConsonantLetters =
    portug::MakeByteSet(Latin1(u8"BCDFGHJKLMNPQRSTVWXYZÇÑ"), true);
constexpr portug::ByteSet KeptPunctuation = portug::MakeByteSet(" !(),.:;?", false);

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Names of the codes 32-126, in code order.
constexpr Latin1 AsciiNames[] = {
    u8"espaço", u8"exclamação", u8"aspas", u8"sustenido", u8"cifrão", u8"porcento",
    u8"é comercial", u8"apóstrofo", u8"abre parênteses", u8"fecha parênteses", u8"asterisco",
    u8"mais", u8"vírgula", u8"traço", u8"ponto", u8"barra",
    // 48-57
    u8"zéro", u8"um", u8"dois", u8"três", u8"quatro", u8"cinco", u8"seis", u8"séte", u8"oito",
    u8"nóve",
    // 58-64
    u8"dois pontos", u8"ponto e vírgula", u8"menor que", u8"igual", u8"maior que",
    u8"interrogação", u8"arrôba",
    // 65-90
    u8"a", u8"bê", u8" sê", u8" dê", u8"é", u8"éfe", u8"jê", u8"agá", u8"i", u8"jóta", u8"cá",
    u8"éle", u8"ême", u8"êne", u8"ó", u8"pê", u8"quê", u8"érre", u8"ésse", u8"tê", u8"u", u8"vê",
    u8"dábliu", u8"xis", u8"ípsilon", u8"zê",
    // 91-96
    u8"abre colchete", u8"raiz", u8"fecha colchete", u8"circunflexo", u8"sublinhado", u8"crase",
    // 97-122: the letters again
    u8"a", u8"bê", u8" sê", u8" dê", u8"é", u8"éfe", u8"jê", u8"agá", u8"i", u8"jóta", u8"cá",
    u8"éle", u8"ême", u8"êne", u8"ó", u8"pê", u8"quê", u8"érre", u8"ésse", u8"tê", u8"u", u8"vê",
    u8"dábliu", u8"xis", u8"ípsilon", u8"zê",
    // 123-126
    u8"abre chave", u8"barra vertical", u8"fecha chave", u8"til"};
// SymbolName indexes by code minus 32, so a missing or extra name would shift the names after it.
static_assert(std::size(AsciiNames) == 127 - 32);

// Names of the codes 161-220, in code order.
constexpr Latin1 HighNames[] = {
    u8"exclamação reversa", u8"centavos de dólar", u8"libras", u8"símbolo de moeda", u8"iene",
    u8"barra interrompida", u8"parágrafo", u8"trema", u8"copyright", u8"ordinal feminino",
    u8"Aspas esquerdas", u8"negação", u8"hífen", u8"Marca registrada", u8"mácron", u8"grau",
    u8"mais ou menos", u8"elevado ao quadrado", u8"elevado ao cubo", u8"acento agudo", u8"mi",
    u8"pi", u8"ponto no meio", u8"cedilha", u8"expoente um", u8"ordinal masculino",
    u8"aspas direitas", u8"um quarto", u8"um meio", u8"três quartos", u8"interrogação reversa",
    // 192-220
    u8"A grave", u8"A agudo", u8"A circunflexo", u8"A com til", u8"A com trema", u8"A bola",
    u8"A É", u8"Cê cedilha", u8"É grave", u8"É agudo", u8"É circunflexo", u8"É com trema",
    u8"I grave", u8"I agudo", u8"I circunflexo", u8"I com trema", u8"Dê cortado", u8"N com til",
    u8"Ó grave", u8"Ó agudo", u8"Ó circunflexo", u8"Ó com til", u8"Ó tremado", u8"vezes",
    u8"Ó cortado", u8"U grave", u8"U agudo", u8"U circunflexo", u8"U com trema"};
static_assert(std::size(HighNames) == 221 - 161);

constexpr Latin1 Units[] = {u8"zero", u8"um", u8"dois", u8"três", u8"quatro",
                            u8"cinco", u8"seis", u8"sete", u8"oito", u8"nove"};
constexpr Latin1 Teens[] = {u8"dez", u8"onze", u8"doze", u8"treze", u8"quatorze",
                            u8"quinze", u8"dezesseis", u8"dezessete", u8"dezoito", u8"dezenove"};
constexpr Latin1 Tens[] = {u8"", u8"", u8"vinte", u8"trinta", u8"quarenta",
                           u8"cinqüenta", u8"sessenta", u8"setenta", u8"oitenta", u8"noventa"};
constexpr Latin1 Hundreds[] = {u8"", u8"cento", u8"duzentos", u8"trezentos", u8"quatrocentos",
                               u8"quinhentos", u8"seiscentos", u8"setecentos", u8"oitocentos",
                               u8"novecentos"};
// Group names from the highest group down to the thousands; the Part has the last four (up to
// 15 digits); the two above them read the values of 16 to 20 digits that CardinalWords accepts.
constexpr Latin1 GroupSingular[] = {u8"quintilhão ", u8"quatrilhão ", u8"trilhão ",
                                    u8"bilhão ", u8"milhão ", u8"mil "};
constexpr Latin1 GroupPlural[] = {u8"quintilhões ", u8"quatrilhões ", u8"trilhões ",
                                  u8"bilhões ", u8"milhões ", u8"mil "};
constexpr Latin1 OrdinalUnits[] = {u8"", u8"primeiro", u8"segundo", u8"terceiro", u8"quarto",
                                   u8"quinto", u8"sexto", u8"sétimo", u8"oitavo", u8"nono"};
constexpr Latin1 OrdinalTens[] = {u8"", u8"décimo", u8"vigésimo", u8"trigésimo",
                                  u8"quadragésimo", u8"quinquagésimo", u8"sexagésimo",
                                  u8"septuagésimo", u8"octagésimo", u8"nonagésimo"};
constexpr Latin1 OrdinalHundreds[] = {
    u8"", u8"centésimo", u8"ducentésimo", u8"tricentésimo", u8"quadrigentésimo",
    u8"quingentésimo", u8"seiscentésimo", u8"septigentésimo", u8"octigentésimo",
    u8"nongentésimo"};
constexpr Latin1 OrdinalThousand = u8"milésimo";
constexpr Latin1 CommaWord = u8"vírgula ";
constexpr Latin1 DashWord = u8" traço";

// Words of one group of three digits (CardinalWords, step 3).
std::string groupWords(unsigned group) {
  // The group must be below 1000, as its digits index the tables. 121 splits into 1, 2 and 1 and
  // gives "cento e vinte e um"; 115 takes its last two digits together from Teens: "cento e
  // quinze".
  unsigned hundreds = group / 100, tens = group / 10 % 10, units = group % 10;
  std::string out;
  if (group == 0) return out;
  if (group == 100) return "cem";
  if (hundreds > 0) {
    out += Hundreds[hundreds];
    if (tens != 0 || units != 0) out += " e ";
  }
  if (tens == 1) {
    out += Teens[units];
  } else if (tens > 0) {
    out += Tens[tens];
    if (units != 0) {
      out += " e ";
      out += Units[units];
    }
  } else if (units > 0) {
    out += Units[units];
  }
  return out;
}

// The ordinal word in the gender: the feminine replaces the last letter by "a".
std::string gendered(std::string_view word, char gender) {
  std::string out(word);
  if (gender == 'f' && !out.empty()) out.back() = 'a';
  return out;
}

}  // namespace

bool AbbreviationsLoad(std::string_view path) {
  abbreviations.clear();
  std::vector<std::string> lines;
  if (!portug::ReadLines(path, lines)) return false;
  for (const std::string& raw : lines) {
    if (abbreviations.size() >= MaxAbbreviations) break;
    std::string_view line = TrimBlanks(raw);
    if (line.empty() || line.front() == ';') continue;
    std::size_t equals = line.find('=');
    Abbreviation entry;
    if (equals != std::string_view::npos) {
      entry.key = portug::UpperText(TrimBlanks(line.substr(0, equals)));
      entry.expansion = std::string(TrimBlanks(line.substr(equals + 1).substr(0, MaxExpansion)));
    }
    // A line without an equals sign is stored too, with an empty key; it counts towards the limit
    // but never matches, as the lookup refuses an empty word.
    abbreviations.push_back(std::move(entry));
  }
  return true;
}

void AbbreviationsDiscard() { abbreviations.clear(); }

int AbbreviationCount() { return static_cast<int>(abbreviations.size()); }

// Compares in upper case, so "dr" and "DR" find the same entry. An empty answer means no match or
// an entry without expansion; TextPreprocess treats the two alike.
std::string AbbreviationLookup(std::string_view word) {
  if (word.empty() || abbreviations.empty()) return {};
  std::string key = portug::UpperText(word);
  for (const Abbreviation& entry : abbreviations) {
    if (entry.key == key) return entry.expansion;
  }
  return {};
}

// Codes from 225 up take the name found 32 codes below: 233 leads to 201, "É agudo". One step is
// enough, since 255 - 32 is already under 225. Codes without a name give an empty text.
std::string_view SymbolName(unsigned char c) {
  if (c >= 32 && c <= 126) return AsciiNames[c - 32];
  if (c >= 161 && c <= 220) return HighNames[c - 161];
  if (c >= 225) return SymbolName(static_cast<unsigned char>(c - 32));
  return {};
}

// Reads the groups from the highest down and puts "e " before the last non-zero one if another
// came earlier. 1500 has the groups 1 and 500: "um mil " and "e quinhentos" join, then the leading
// "um " is cut, giving "mil e quinhentos".
std::string CardinalWords(std::uint64_t value) {
  // The code below relies on this: without a non-zero group, lastNonEmpty would stay -1 and the
  // loop would run down to that index.
  if (value == 0) return "zero";
  // Groups of three digits from the lowest up; index 0 is the units group.
  std::array<unsigned, 7> groups{};
  int count = 0;
  for (std::uint64_t rest = value; rest > 0; rest /= 1000) groups[count++] = rest % 1000;
  count = std::max(count, 5);  // the Part's five groups; more only for 16 digits and over
  std::string out;
  int lastNonEmpty = -1;
  for (int g = 0; g < count; ++g) {
    if (groups[g] != 0) {
      lastNonEmpty = g;
      break;
    }
  }
  bool earlierNonEmpty = false;
  for (int g = count - 1; g >= lastNonEmpty; --g) {
    if (groups[g] == 0) continue;
    std::string words = groupWords(groups[g]);
    if (g > 0) {
      const auto& names = groups[g] == 1 ? GroupSingular : GroupPlural;
      words += " ";
      words += names[std::size(GroupSingular) - g];
    }
    if (g == lastNonEmpty && earlierNonEmpty) out += "e ";
    out += words;
    earlierNonEmpty = true;
  }
  // "um milhão" also starts with "um mil" and must keep its "um".
  if (out.starts_with("um mil") && !out.starts_with("um milh")) out.erase(0, 3);
  return out;
}

// Has words for 1 to 1999; larger values fall back to the cardinal, where gender plays no part.
// Digits are taken from the units up and each word goes in front: 121 in the feminine grows from
// "primeira" to "vigésima primeira" to "centésima vigésima primeira".
std::string OrdinalWords(std::uint64_t value, char gender) {
  if (value >= 2000) return CardinalWords(value);
  if (value == 0) return "zero";
  std::string out;
  auto place = [&](std::string_view word) {
    out = gendered(word, gender) + " " + out;
  };
  if (unsigned d = value % 10; d > 0) place(OrdinalUnits[d]);
  if (unsigned d = value / 10 % 10; d > 0) place(OrdinalTens[d]);
  if (unsigned d = value / 100 % 10; d > 0) place(OrdinalHundreds[d]);
  if (unsigned d = value / 1000 % 10; d > 0) place(OrdinalThousand);
  return std::string(TrimBlanks(out));
}

// Expects a digit at p and moves p on by at least one character, which keeps the caller's loop
// advancing.
std::string NumberWords(std::string_view text, std::size_t& p) {
  const std::size_t n = text.size();
  auto at = [&](std::size_t i) -> unsigned char {
    // Past the end this gives 0, neither a digit nor a letter, so the look-ahead below needs no
    // bounds checks.
    return i < n ? static_cast<unsigned char>(text[i]) : 0;
  };
  // 1. A run of digits and dashes holding a dash is read digit by digit.
  {
    std::size_t k = p;
    bool dash = false;
    while (k < n && (isDigit(at(k)) || at(k) == '-')) {
      if (at(k) == '-') dash = true;
      ++k;
    }
    // "555-1234" gives " cinco cinco cinco traço um dois três quatro".
    if (dash) {
      std::string out;
      for (; p < k; ++p) {
        if (at(p) == '-') {
          out += DashWord;
        } else {
          out += ' ';
          out += Units[at(p) - '0'];
        }
      }
      return out;
    }
  }
  // 2. Leading zeros one by one.
  std::string prefix;
  // The last digit is left for step 3, so "0" stays a number; "007" gives "zero zero sete".
  while (at(p) == '0' && p + 1 < n && isDigit(at(p + 1))) {
    prefix += "zero ";
    ++p;
  }
  // 3. At most 15 digits; ".ddd" not followed by a digit is a thousands separator.
  std::uint64_t value = 0;
  int digits = 0;
  while (p < n) {
    unsigned char c = at(p);
    if (isDigit(c)) {
      // Leaves p on the 16th digit, which TextPreprocess then reads as the start of a new number.
      if (digits == 15) break;
      value = value * 10 + (c - '0');
      ++digits;
      ++p;
    } else if (c == '.' && digits < 15 && isDigit(at(p + 1)) && isDigit(at(p + 2)) &&
               isDigit(at(p + 3)) && !isDigit(at(p + 4))) {
      // "1.234.567" skips both dots and gives 1234567; in "1.2345" the dot stays and the caller
      // reads it as "ponto".
      ++p;
    } else {
      break;
    }
  }
  // 4. What follows decides the kind.
  unsigned char next = at(p);
  if (next == 186 || next == 170) {
    ++p;
    return OrdinalWords(value, next == 186 ? 'm' : 'f');
  }
  // The dot is required: "2a." becomes "segunda", while "2a" stays a cardinal followed by a
  // letter. Ordinals leave out the prefix of zeros, so "01o." is "primeiro".
  if ((next == 'o' || next == 'a') && at(p + 1) == '.') {
    p += 2;
    return OrdinalWords(value, next == 'o' ? 'm' : 'f');
  }
  if ((next == 'o' || next == 'a') && at(p + 1) == 's' && at(p + 2) == '.') {
    p += 3;
    return OrdinalWords(value, next == 'o' ? 'm' : 'f') + "s";
  }
  return prefix + CardinalWords(value);
}

std::string TextPreprocess(std::string_view original) {
  std::string single;
  std::string_view text = original;
  // A text of one character is named even if it is punctuation, so "," is read as "vírgula". The
  // string single is declared outside this block because text is only a view of it.
  if (text.size() == 1) {
    single = std::string(SymbolName(static_cast<unsigned char>(text[0])));
    text = single;
  }
  const std::size_t n = text.size();
  auto at = [&](std::size_t i) -> unsigned char {
    return i < n ? static_cast<unsigned char>(text[i]) : 0;
  };
  std::string out;
  out.reserve(n * 2);
  std::size_t p = 0;
  while (p < n) {
    unsigned char c = at(p);
    // A dash between blanks becomes a comma: "a - b" turns into "a , b".
    if (p >= 1 && at(p - 1) == ' ' && c == '-' && at(p + 1) == ' ') {
      out += ',';
      p += 1;
    } else if (c == '-' && isDigit(at(p + 1))) {
      out += "menos ";
      p += 1;
    } else if (isDigit(c)) {
      out += ' ';
      out += NumberWords(text, p);
      out += ' ';
      // Each part after a comma or dot is a number of its own, leading zeros included: "3,05"
      // gives " três vírgula zero cinco ".
      while ((at(p) == ',' || at(p) == '.') && isDigit(at(p + 1))) {
        out += at(p) == ',' ? std::string_view(CommaWord) : std::string_view("ponto ");
        p += 1;
        out += NumberWords(text, p);
        out += ' ';
      }
    } else if (Letters(c)) {
      std::size_t start = p;
      while (p < n && Letters(at(p))) {
        ++p;
        // Takes a dash after a letter into the word, so "guarda-chuva" stays whole.
        if (at(p) == '-') ++p;
      }
      std::string_view taken = text.substr(start, p - start);
      std::string word(taken);
      bool consonantsOnly = true;
      for (unsigned char letter : taken) {
        if (Letters(letter) && !ConsonantLetters(letter)) consonantsOnly = false;
      }
      // A word without a vowel is spelled: "TV" gives " tê vê". One that stands before a dot and
      // is in the table, as "Dr." may be, is kept for the lookup below.
      if (consonantsOnly && !(at(p) == '.' && !AbbreviationLookup(taken).empty())) {
        word.clear();
        for (unsigned char letter : taken) {
          word += ' ';
          word += SymbolName(letter);
        }
      }
      std::string expansion;
      // Expanding needs a dot and a blank after the word; the dot is dropped, the blank stays for
      // the next turn of the loop.
      if (at(p) == '.' && at(p + 1) == ' ') expansion = AbbreviationLookup(word);
      if (!expansion.empty()) {
        out += expansion;
        p += 1;
      } else {
        out += word;
      }
    } else if (c == '.' && at(p + 1) == '.' && at(p + 2) == '.') {
      // Tested before the single dot, whose branch would otherwise read the first of the three as
      // "ponto".
      out += "... ";
      p += 3;
    } else if (c == '.' && p + 1 < n && at(p + 1) != ' ') {
      // A dot inside text, as in "a.b", is spoken. The test p + 1 < n leaves a final dot to the
      // branch below as punctuation, since at() gives 0 there and not a blank.
      out += " ponto ";
      p += 1;
    } else {
      if (KeptPunctuation(c)) {
        out += static_cast<char>(c);
      } else if (c != '\t' && c != '\n' && c != '\r') {
        out += ' ';
        out += SymbolName(c);
        out += ' ';
      }
      p += 1;
    }
  }
  return out;
}
