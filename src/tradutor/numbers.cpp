// Portuguese number words and the joining of their recordings.

#include "tradutor/numbers.h"

#include <array>
#include <cstdio>
#include <vector>

#include "platform/paths.h"
#include "platform/wav.h"

namespace {

constexpr std::array<const char*, 10> units = {"zero", "um",   "dois", "tres", "quatro",
                                               "cinco", "seis", "sete", "oito", "nove"};
constexpr std::array<const char*, 10> teens = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                                               "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// The first two places stay empty: zero tens have no word, and ten to nineteen come from the teens
// table.
constexpr std::array<const char*, 10> tens = {"",         "",         "vinte",   "trinta",  "quarenta",
                                              "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
constexpr std::array<const char*, 10> hundreds = {"",           "cento",      "duzentos",
                                                  "trezentos",  "quatrocentos", "quinhentos",
                                                  "seiscentos", "setecentos", "oitocentos",
                                                  "novecentos"};
// Trillions, billions, millions, thousands (Windows-1252: \xe3 is "ã", \xf5 is "õ").
constexpr std::array<const char*, 4> groupSingular = {"trilh\xe3o ", "bilh\xe3o ", "milh\xe3o ", "mil "};
// Each name ends in a blank that separates it from the next group. The literals are split after
// \xf5 because the following "e" would otherwise be read as another hex digit.
constexpr std::array<const char*, 4> groupPlural = {"trilh\xf5" "es ", "bilh\xf5" "es ", "milh\xf5" "es ",
                                                    "mil "};
// Fifteen digits, which fill exactly the five groups of three.
constexpr std::uint64_t largest = 999'999'999'999'999ULL;
constexpr std::size_t headerSize = 44;
constexpr std::size_t sampleLimit = 30000;

// Words for 1 to 999; 0 gives an empty text. 345 gives "trezentos e quarenta e cinco" and 115
// "cento e quinze"; 100 alone is "cem", not "cento".
std::string groupWords(int group) {
  int h = group / 100, t = group / 10 % 10, u = group % 10;
  if (group == 100) return "cem";
  std::string words;
  if (h != 0) {
    words += hundreds[h];
    if (t != 0 || u != 0) words += " e ";
  }
  if (t == 1) {
    words += teens[u];
  } else if (t != 0) {
    words += tens[t];
    if (u != 0) words += " e ";
  }
  if (u != 0 && t != 1) words += units[u];
  return words;
}

// Collects recordings into one image, handing it to the sink whenever it would overflow.
class Joiner {
 public:
  explicit Joiner(const NumberSoundSink& sink) : sink_(sink) {}

  void flush() {
    if (samples_ == 0) return;
    MakeWavHeader(image_.data(), static_cast<std::uint32_t>(samples_), 11025, 1, 8);
    sink_(image_.data(), headerSize + samples_);
    samples_ = 0;
  }

  // Appends a recording's samples; a recording longer than the whole buffer goes in
  // buffer-sized pieces. False when the file cannot be opened.
  bool append(const std::string& path) {
    std::FILE* file = std::fopen(NativeReadPath(path).c_str(), "rb");
    if (file == nullptr) return false;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    // The samples are taken to start at byte 44, without looking at the header. A file with
    // nothing beyond that adds no sound but still counts as found.
    if (size > static_cast<long>(headerSize) && std::fseek(file, headerSize, SEEK_SET) == 0) {
      std::size_t remaining = static_cast<std::size_t>(size) - headerSize;
      // Flushing before a recording that would not fit keeps it in one piece: with 20000 samples
      // held and 12000 to come, the 20000 go out first. One of 35000 is divided into 30000 and
      // 5000.
      if (samples_ + remaining > sampleLimit) flush();
      while (remaining > 0) {
        std::size_t room = sampleLimit - samples_;
        if (room == 0) {
          flush();
          room = sampleLimit;
        }
        std::size_t got = std::fread(image_.data() + headerSize + samples_, 1, std::min(room, remaining), file);
        if (got == 0) break;
        samples_ += got;
        remaining -= got;
      }
    }
    std::fclose(file);
    return true;
  }

 private:
  const NumberSoundSink& sink_;
  std::array<std::uint8_t, headerSize + sampleLimit> image_;
  std::size_t samples_ = 0;
};

}  // namespace

// Beyond 15 digits the answer is empty. 1234567 has the groups 1, 234 and 567 and gives "um milhão
// duzentos e trinta e quatro mil e quinhentos e sessenta e sete". A number whose last group is
// zero ends in a blank, as in "dois mil ".
std::string NumberToWords(std::uint64_t number) {
  if (number == 0) return "zero";
  if (number > largest) return {};
  char digits[16];
  std::snprintf(digits, sizeof digits, "%015llu", static_cast<unsigned long long>(number));
  std::vector<std::string> groups;
  for (int g = 0; g < 5; ++g) {
    int value = (digits[3 * g] - '0') * 100 + (digits[3 * g + 1] - '0') * 10 + (digits[3 * g + 2] - '0');
    if (value == 0) continue;
    std::string words = groupWords(value);
    if (g < 4) words += std::string(" ") + (value == 1 ? groupSingular[g] : groupPlural[g]);
    groups.push_back(words);
  }
  std::string text;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Only the last group spoken gets the "e", and only when another precedes it.
    if (i > 0 && i + 1 == groups.size()) text += "e ";
    text += groups[i];
  }
  // 1000 reads "mil", not "um mil"; "um milhão" keeps its "um".
  if (text.starts_with("um mil") && !text.starts_with("um milh")) text.erase(0, 3);
  return text;
}

std::string NumberWordKey(std::string_view word) {
  std::string plain;
  for (char c : word) {
    if (c == '\xe3') c = 'a';
    if (c == '\xf5') c = 'o';
    plain += c;
  }
  // "dezesseis" and "dezessete" agree in their first seven letters, so a key cut there would be
  // the same for both; this spelling differs from the sixth letter on.
  if (plain == "dezessete") plain = "dezeset";
  return ("_" + plain).substr(0, NumberKeyLength);
}

// Doubled or final blanks make no key, so the result of NumberToWords can be passed as it is. The
// joining "e" gets its own key, "_e".
std::vector<std::string> NumberWordKeys(std::string_view words, bool feminine) {
  std::vector<std::string> keys;
  std::size_t position = 0;
  while (position < words.size()) {
    std::size_t end = words.find(' ', position);
    if (end == std::string_view::npos) end = words.size();
    if (end > position) keys.push_back(NumberWordKey(words.substr(position, end - position)));
    position = end + 1;
  }
  // Only the last word changes gender: "vinte e um" ends in "_uma".
  if (feminine && !keys.empty()) {
    if (keys.back() == "_um") keys.back() = "_uma";
    if (keys.back() == "_dois") keys.back() = "_duas";
  }
  return keys;
}

// The folder must end in a separator, as the key is appended directly. A key whose file cannot be
// opened is skipped without a call to found. That call may come before the sound reaches the sink,
// because samples wait in the joiner until it fills or the final flush.
void NumberJoinRecordings(const std::vector<std::string>& keys, std::string_view lettersFolder,
                          const std::function<void(std::string_view key)>& found, const NumberSoundSink& sink) {
  Joiner joiner(sink);
  for (const std::string& key : keys)
    if (joiner.append(std::string(lettersFolder) + key + ".wav")) found(key);
  joiner.flush();
}
