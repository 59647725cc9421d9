#include "console/braille_translate.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// A cell written as its dot numbers, "1246" for dots 1, 2, 4 and 6.
consteval std::uint8_t dots(std::string_view numbers) {
  std::uint8_t cell = 0;
  for (const char number : numbers) {
    if (number < '1' || number > '6') throw "a braille cell has dots 1 to 6 only";
    cell = static_cast<std::uint8_t>(cell | (1 << (number - '1')));
  }
  return cell;
}

struct ByteCell {
  std::uint8_t byte;
  std::string_view dots;
};

// The cells of the bytes that have one. Capitals are always translated to the capital sign and
// a small letter, so only small accented letters are listed.
constexpr ByteCell ByteCells[] = {
    {'a', "1"}, {'b', "12"}, {'c', "14"}, {'d', "145"}, {'e', "15"}, {'f', "124"}, {'g', "1245"},
    {'h', "125"}, {'i', "24"}, {'j', "245"}, {'k', "13"}, {'l', "123"}, {'m', "134"}, {'n', "1345"},
    {'o', "135"}, {'p', "1234"}, {'q', "12345"}, {'r', "1235"}, {'s', "234"}, {'t', "2345"},
    {'u', "136"}, {'v', "1236"}, {'w', "2456"}, {'x', "1346"}, {'y', "13456"}, {'z', "1356"},
    {0xE0, "1246"}, {0xE1, "12356"}, {0xE2, "16"}, {0xE3, "345"}, {0xE4, "345"}, {0xE5, "16"},
    {0xE6, "345"}, {0xE7, "12346"}, {0xE8, "2346"}, {0xE9, "123456"}, {0xEA, "126"}, {0xEB, "1246"},
    {0xEC, "34"}, {0xED, "34"}, {0xEE, "146"}, {0xEF, "12456"}, {0xF1, "12456"}, {0xF2, "346"},
    {0xF3, "346"}, {0xF4, "1456"}, {0xF5, "246"}, {0xF6, "246"}, {0xF7, "256"}, {0xF9, "23456"},
    {0xFA, "23456"}, {0xFB, "156"}, {0xFC, "1256"}, {0xFD, "6"}, {0xFF, "256"},
    {' ', ""}, {'!', "235"}, {'"', "236"}, {'#', "3456"}, {'$', "56"}, {'%', "146"}, {'&', "12346"},
    {'\'', "3"}, {'(', "126"}, {')', "345"}, {'*', "35"}, {'+', "235"}, {',', "2"}, {'-', "36"},
    {'.', "3"}, {'/', "256"}, {'0', "245"}, {'1', "1"}, {'2', "12"}, {'3', "14"}, {'4', "145"},
    {'5', "15"}, {'6', "124"}, {'7', "1245"}, {'8', "125"}, {'9', "24"}, {':', "25"}, {';', "23"},
    {'<', "246"}, {'=', "2356"}, {'>', "135"}, {'?', "26"}, {'@', "156"}, {'[', "12356"},
    {'\\', "6"}, {']', "23456"}, {'^', "4"}, {'_', "456"}, {'`', "6"}, {'{', "46"}, {'|', "456"},
    {'}', "356"}, {'~', "5"},
};

struct Tables {
  std::array<std::uint8_t, 256> cell{};     // intermediate byte -> cell
  std::array<bool, 256> textHasCell{};      // the byte, met in a text, has a cell of its own
  std::array<std::uint8_t, 64> byteOfCell{};  // a byte that gives the cell
};

// Cells that no byte of the text gives (such as dots 4-5 of the sharp s) get a control byte of
// their own in the intermediate code; control bytes of a text have no cell and become blanks.
consteval Tables makeTables() {
  Tables tables;
  std::array<bool, 64> reached{};
  for (const ByteCell& entry : ByteCells) {
    const std::uint8_t cell = dots(entry.dots);
    tables.cell[entry.byte] = cell;
    tables.textHasCell[entry.byte] = true;
    if (!reached[cell]) tables.byteOfCell[cell] = entry.byte;
    reached[cell] = true;
  }
  std::uint8_t spare = 1;
  for (std::size_t cell = 0; cell < 64; ++cell) {
    if (reached[cell]) continue;
    tables.cell[spare] = static_cast<std::uint8_t>(cell);
    tables.byteOfCell[cell] = spare++;
  }
  if (spare > 31) throw "too few control bytes for the cells that no character gives";
  return tables;
}

constexpr Tables Table = makeTables();

// A sign written as cells, "456 356" for two cells.
struct Sign {
  std::uint8_t character;
  std::string_view cells;
};

// Signs of the text outside words and numbers.
constexpr Sign OrdinarySigns[] = {
    {'#', "3456"}, {'%', "456 356"}, {'(', "126 3"}, {')', "6 345"}, {'*', "35"}, {'/', "6 2"},
    {'?', "26"}, {'[', "12356 3"}, {'\\', "5 3"}, {']', "6 23456"}, {'_', "456"},
    {0x80, "4 15"},               // euro
    {0x85, "3 3 3"},              // ellipsis
    {0x89, "456 356 356"},        // per mille
    {0x91, "56 236"}, {0x92, "56 236"},  // single quotes
    {0x95, "246 135"},            // bullet
    {0x96, "36 36"}, {0x97, "36 36"}, {0xAD, "36 36"},  // dashes, soft hyphen
    {0x9C, "135 15"},             // oe
    {0xA7, "234 234"},            // section
    {0xAB, "6 236"}, {0xBB, "6 236"},  // guillemets
    {0xB9, "16 3456 1"}, {0xB2, "16 3456 12"}, {0xB3, "16 3456 14"},
    {0xBC, "3456 2 145"}, {0xBD, "3456 2 12"}, {0xBE, "3456 25 145"},
    {0xDF, "45 12"},              // sharp s
    {0xE6, "1 15"},               // ae
};

// Signs written after the grave accent, which marks them as the signs of a formula.
constexpr Sign GraveSigns[] = {
    {'"', "1256 1256"}, {'%', "456 356 356"}, {'\'', "1256"}, {'(', "126"}, {')', "345"},
    {'*', "236"}, {'X', "236"}, {'x', "236"}, {'+', "235"}, {'-', "36"}, {'.', "3"},
    {'/', "256"}, {':', "256"}, {'=', "2356"}, {'E', "4 15"}, {'e', "4 15"}, {'O', "356"},
    {'o', "356"}, {'[', "12356"}, {'\\', "16"}, {']', "23456"}, {'^', "16"}, {'_', "5 256"},
    {0xF7, "5 256"}, {'{', "5 123"}, {'}', "456 2"},
};

// The digits 0-9 written in the lower cells (ordinals, fractions).
constexpr std::string_view LowerDigits = "},;:/?!=\"*";

constexpr std::uint8_t CapitalSign = '{';
constexpr char NumberSign = '#';
constexpr char LetterSign = '~';  // a small letter follows a number or a run of capitals
constexpr std::uint8_t Grave = '`';
constexpr std::uint8_t Ordinal = 0xBA, FeminineOrdinal = 0xAA;
constexpr std::uint8_t SmallAe = 0xE6;
constexpr std::uint8_t Multiply = 0xD7;
constexpr std::uint8_t LeftQuote = 0x93, RightQuote = 0x94;
constexpr char NumberOpen = static_cast<char>(0xEA), NumberOpenSquare = static_cast<char>(0xE1);
constexpr char NumberClose = static_cast<char>(0xE3), NumberCloseSquare = static_cast<char>(0xFA);

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool isLower(std::uint8_t c) { return (c >= 'a' && c <= 'z') || c >= 0xE0; }
bool isUpper(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != Multiply); }
std::uint8_t toLower(std::uint8_t c) { return static_cast<std::uint8_t>(c + 32); }

const Sign* findSign(const auto& signs, std::uint8_t c) {
  for (const Sign& sign : signs) {
    if (sign.character == c) return &sign;
  }
  return nullptr;
}

void appendCells(std::string& out, std::string_view cells) {
  std::uint8_t cell = 0;
  for (std::size_t i = 0; i <= cells.size(); ++i) {
    if (i == cells.size() || cells[i] == ' ') {
      out += static_cast<char>(Table.byteOfCell[cell]);
      cell = 0;
    } else {
      cell = static_cast<std::uint8_t>(cell | (1 << (cells[i] - '1')));
    }
  }
}

// A byte of the text as it stands; one without a cell shows as a blank.
void appendCopy(std::string& out, std::uint8_t c) { out += Table.textHasCell[c] ? static_cast<char>(c) : ' '; }

// A small letter of a word; ae, which Portuguese braille writes as its two letters, included.
void appendLetter(std::string& out, std::uint8_t c) {
  if (c == SmallAe) {
    appendCells(out, findSign(OrdinarySigns, c)->cells);
  } else {
    appendCopy(out, c);
  }
}

void appendLowerDigits(std::string& out, std::string_view digits) {
  for (const char digit : digits) out += LowerDigits[static_cast<std::size_t>(digit - '0')];
}

struct Cursor {
  std::string_view text;
  std::size_t at;
  // The byte ahead of the cursor; 0 past the end (a 0 of the text is no letter, digit or sign
  // either).
  std::uint8_t peek(std::size_t ahead = 0) const {
    return at + ahead < text.size() ? static_cast<std::uint8_t>(text[at + ahead]) : 0;
  }
  std::string_view digits() const {
    std::size_t end = at;
    while (end < text.size() && isDigit(static_cast<std::uint8_t>(text[end]))) ++end;
    return text.substr(at, end - at);
  }
};

std::size_t digitsBefore(std::string_view text, std::size_t at) {
  std::size_t count = 0;
  while (at > count && isDigit(static_cast<std::uint8_t>(text[at - count - 1]))) ++count;
  return count;
}

// The length of an ordinal ending at the cursor ("º", "ª", "a.", "o.", "as.", "os.") and the
// letters it writes; 0 when there is none.
std::size_t ordinalEnding(const Cursor& cursor, std::string_view& letters) {
  const std::uint8_t c = cursor.peek();
  if (c == Ordinal || c == FeminineOrdinal) {
    letters = c == Ordinal ? "o" : "a";
    return 1;
  }
  if (c != 'a' && c != 'o') return 0;
  if (cursor.peek(1) == '.') {
    letters = c == 'a' ? "a" : "o";
    return 2;
  }
  if (cursor.peek(1) == 's' && cursor.peek(2) == '.') {
    letters = c == 'a' ? "as" : "os";
    return 3;
  }
  return 0;
}

// A number from its first digit; leaves the cursor on the first character after it.
void translateNumber(Cursor& cursor, std::string& out) {
  out += NumberSign;
  const std::string_view first = cursor.digits();
  Cursor after{cursor.text, cursor.at + first.size()};
  std::string_view ending;
  if (const std::size_t length = ordinalEnding(after, ending)) {
    appendLowerDigits(out, first);
    out += ending;
    cursor.at = after.at + length;
    return;
  }
  for (;; ++cursor.at) {
    const std::uint8_t c = cursor.peek();  // 0 past the end, which ends the number
    if (isDigit(c)) {
      out += c == '0' ? 'j' : static_cast<char>('a' + (c - '1'));
    } else if (c == ',' || c == '$') {
      out += static_cast<char>(c);
    } else if (c == '.') {
      out += '.';
      // A short group after the point (12.05) is a new number; a long one (1.000) a thousands group.
      const std::size_t before = digitsBefore(cursor.text, cursor.at);
      const std::size_t after = Cursor{cursor.text, cursor.at + 1}.digits().size();
      if (before >= 1 && before <= 2 && after >= 1 && after <= 2) out += NumberSign;
    } else {
      if (c >= 'a' && c <= 'j') out += LetterSign;
      return;
    }
  }
}

void translateCapitals(Cursor& cursor, std::string& out) {
  if (!isUpper(cursor.peek(1))) {
    out += static_cast<char>(CapitalSign);
    appendLetter(out, toLower(cursor.peek()));
    ++cursor.at;
    return;
  }
  out += static_cast<char>(CapitalSign);
  out += static_cast<char>(CapitalSign);
  while (isUpper(cursor.peek())) {
    appendLetter(out, toLower(cursor.peek()));
    ++cursor.at;
  }
  if (isLower(cursor.peek())) out += LetterSign;
}

// The grave accent before a digit starts a fraction: the numerator in the lower cells, the
// denominator after "/" as it stands. Before a formula sign it writes that sign. False when
// neither follows.
bool translateGrave(Cursor& cursor, std::string& out) {
  const std::uint8_t next = cursor.peek(1);
  if (isDigit(next)) {
    ++cursor.at;
    const std::string_view numerator = cursor.digits();
    out += NumberSign;
    appendLowerDigits(out, numerator);
    cursor.at += numerator.size();
    if (cursor.peek() == '/') {
      ++cursor.at;
      const std::string_view denominator = cursor.digits();
      out += denominator;
      cursor.at += denominator.size();
    }
    return true;
  }
  const Sign* sign = findSign(GraveSigns, next);
  if (sign == nullptr) return false;
  appendCells(out, sign->cells);
  cursor.at += 2;
  return true;
}

// Any other character: the ordinary signs, quotes as the double quote, the rest as it stands.
void translateSign(std::uint8_t c, bool& bracketOpen, std::string& out) {
  if (c == '(') bracketOpen = true;
  if (c == ')') bracketOpen = false;
  if (c == '"' || c == LeftQuote || c == RightQuote) {
    out += '"';
  } else if (const Sign* sign = c == '.' ? nullptr : findSign(OrdinarySigns, c)) {
    appendCells(out, sign->cells);
  } else {
    appendCopy(out, c);
  }
}

}  // namespace

std::string BrailleTranslate(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  Cursor cursor{text, 0};
  bool bracketOpen = false;  // an ordinary bracket, written with its two cells
  while (cursor.at < text.size()) {
    const std::uint8_t c = cursor.peek();
    if (isLower(c)) {
      while (cursor.at < text.size() && (isLower(cursor.peek()) || cursor.peek() == '-')) {
        appendLetter(out, cursor.peek());
        ++cursor.at;
      }
    } else if (isUpper(c)) {
      translateCapitals(cursor, out);
    } else if (isDigit(c)) {
      translateNumber(cursor, out);
    } else if ((c == '(' || c == '[') && isDigit(cursor.peek(1))) {
      // A bracket around a number is one cell when its closing bracket follows a digit.
      const std::size_t close = text.find(c == '(' ? ')' : ']', cursor.at + 1);
      if (close != std::string_view::npos && isDigit(static_cast<std::uint8_t>(text[close - 1]))) {
        out += c == '(' ? NumberOpen : NumberOpenSquare;
      } else {
        translateSign(c, bracketOpen, out);
        bracketOpen = true;
      }
      ++cursor.at;
    } else if ((c == ')' || c == ']') && cursor.at > 0 && isDigit(static_cast<std::uint8_t>(text[cursor.at - 1])) &&
               !bracketOpen) {
      out += c == ')' ? NumberClose : NumberCloseSquare;
      ++cursor.at;
    } else if (c == Grave && translateGrave(cursor, out)) {
      // translated with what follows it
    } else {
      translateSign(c, bracketOpen, out);
      ++cursor.at;
    }
  }
  return out;
}

std::uint8_t BrailleCell(std::uint8_t code) { return Table.cell[code]; }

std::vector<std::uint8_t> BrailleCells(std::string_view text, int count) {
  if (count <= 0) return {};
  const std::string code = BrailleTranslate(text);
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(count), 0);
  const std::size_t shown = std::min(code.size(), cells.size());
  for (std::size_t i = 0; i < shown; ++i) cells[i] = BrailleCell(static_cast<std::uint8_t>(code[i]));
  return cells;
}
