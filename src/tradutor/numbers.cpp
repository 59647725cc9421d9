// Numbers, time and date from recorded words.

#include "tradutor/numbers.h"

#include <array>
#include <cstdio>
#include <vector>

#include "console/speech.h"
#include "console/window.h"
#include "platform/paths.h"
#include "tradutor/diphone.h"

namespace {

constexpr std::array<const char*, 10> units = {"zero", "um",   "dois", "tres", "quatro",
                                               "cinco", "seis", "sete", "oito", "nove"};
constexpr std::array<const char*, 10> teens = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                                               "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
constexpr std::array<const char*, 10> tens = {"",         "",         "vinte",   "trinta",  "quarenta",
                                              "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
constexpr std::array<const char*, 10> hundreds = {"",           "cento",      "duzentos",
                                                  "trezentos",  "quatrocentos", "quinhentos",
                                                  "seiscentos", "setecentos", "oitocentos",
                                                  "novecentos"};
// Trillions, billions, millions, thousands (Windows-1252: \xe3 is "ã", \xf5 is "õ").
constexpr std::array<const char*, 4> groupSingular = {"trilh\xe3o ", "bilh\xe3o ", "milh\xe3o ", "mil "};
constexpr std::array<const char*, 4> groupPlural = {"trilh\xf5" "es ", "bilh\xf5" "es ", "milh\xf5" "es ",
                                                    "mil "};
constexpr std::array<const char*, 7> weekdays = {"Domingo", "Segunda", "Terca", "Quarta",
                                                 "Quinta",  "Sexta",   "Sabado"};
constexpr std::array<const char*, 12> months = {"Janeiro", "Fevereiro", "Marco",    "Abril",
                                                "Maio",    "Junho",     "Julho",    "Agosto",
                                                "Setembro", "Outubro",  "Novembro", "Dezembro"};

constexpr std::uint64_t largest = 999'999'999'999'999ULL;
constexpr std::size_t headerSize = 44;
constexpr std::size_t sampleLimit = 30000;
constexpr std::size_t keyLength = 8;

std::array<std::uint8_t, headerSize + sampleLimit> joined;
std::size_t joinedSamples = 0;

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

void playJoined() {
  if (joinedSamples == 0) return;
  MakeWavHeader(joined.data(), static_cast<std::uint32_t>(joinedSamples), 11025, 1, 8);
  PlayWavImage(joined.data(), headerSize + joinedSamples);
  joinedSamples = 0;
}

// Appends a recording's samples, playing the buffer whenever it would overflow; a recording
// longer than the whole buffer goes in buffer-sized pieces.
void appendRecording(const std::string& key) {
  std::FILE* file = std::fopen(NativeReadPath(DiphoneLettersFolder() + key + ".wav").c_str(), "rb");
  if (file == nullptr) return;
  SpeechTraceNote("sound", key);
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  if (size > static_cast<long>(headerSize) && std::fseek(file, headerSize, SEEK_SET) == 0) {
    std::size_t remaining = static_cast<std::size_t>(size) - headerSize;
    if (joinedSamples + remaining > sampleLimit) playJoined();
    while (remaining > 0) {
      std::size_t room = sampleLimit - joinedSamples;
      if (room == 0) {
        playJoined();
        room = sampleLimit;
      }
      std::size_t got = std::fread(joined.data() + headerSize + joinedSamples, 1,
                                   std::min(room, remaining), file);
      if (got == 0) break;
      joinedSamples += got;
      remaining -= got;
    }
  }
  std::fclose(file);
}

// Sakamoto's method; 0 is Sunday.
int weekday(int day, int month, int year) {
  static constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  int w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
  return w < 0 ? w + 7 : w;
}

}  // namespace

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
  if (plain == "dezessete") plain = "dezeset";
  return ("_" + plain).substr(0, keyLength);
}

void SpeakNumberWords(std::string_view words, bool feminine) {
  std::vector<std::string> keys;
  std::size_t position = 0;
  while (position < words.size()) {
    std::size_t end = words.find(' ', position);
    if (end == std::string_view::npos) end = words.size();
    if (end > position) keys.push_back(NumberWordKey(words.substr(position, end - position)));
    position = end + 1;
  }
  if (feminine && !keys.empty()) {
    if (keys.back() == "_um") keys.back() = "_uma";
    if (keys.back() == "_dois") keys.back() = "_duas";
  }
  for (const std::string& key : keys) appendRecording(key);
  playJoined();
}

void SpeakTime(int hours, int minutes) {
  SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(hours)), true);
  PlaySoundKey(hours < 2 ? "_hora" : "_horas");
  if (minutes != 0) {
    SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(minutes)), false);
    PlaySoundKey(minutes < 2 ? "_minuto" : "_minutos");
  }
}

void SpeakDate(int day, int month, int year) {
  bool validMonth = month >= 1 && month <= 12;
  if (validMonth) PlaySoundKey(std::string("_") + weekdays[weekday(day, month, year)]);
  if (day == 1) {
    PlaySoundKey("_primeir");
  } else {
    SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(day)), false);
  }
  PlaySoundKey("_de");
  if (validMonth) PlaySoundKey(("_" + std::string(months[month - 1])).substr(0, keyLength));
  PlaySoundKey("_de");
  if (year >= 2000) SpeakNumberWords(NumberToWords(2000), false);
  if (year > 2000) PlaySoundKey("_e");
  if (year % 100 != 0) SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(year % 100)), false);
}

void SayTimeNow() {
  ConsoleTime now = ConsoleGetTime();
  SpeakTime(now.hour, now.minute);
}

void SayDateNow() {
  ConsoleDate today = ConsoleGetDate();
  SpeakDate(today.day, today.month, today.year);
}
