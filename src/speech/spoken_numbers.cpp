// Numbers, time and date spoken with the recorded number words.

#include "speech/spoken_numbers.h"

#include <array>

#include "console/window.h"
#include "speech/speech.h"
#include "tradutor/diphone_settings.h"
#include "tradutor/numbers.h"

namespace {

constexpr std::array<const char*, 7> weekdays = {"Domingo", "Segunda", "Terca", "Quarta",
                                                 "Quinta",  "Sexta",   "Sabado"};
constexpr std::array<const char*, 12> months = {"Janeiro", "Fevereiro", "Marco",    "Abril",
                                                "Maio",    "Junho",     "Julho",    "Agosto",
                                                "Setembro", "Outubro",  "Novembro", "Dezembro"};

// Sakamoto's method; 0 is Sunday.
int weekday(int day, int month, int year) {
  static constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  int w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
  return w < 0 ? w + 7 : w;
}

}  // namespace

void SpeakNumberWords(std::string_view words, bool feminine) {
  NumberJoinRecordings(
      NumberWordKeys(words, feminine), DiphoneLettersFolder(),
      [](std::string_view key) { SpeechTraceNote("sound", key); },
      [](const std::uint8_t* image, std::size_t size) { PlayWavImage(image, size); });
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
  if (month >= 1 && month <= 12) PlaySoundKey(std::string("_") + weekdays[weekday(day, month, year)]);
  SpeakDayMonthYear(day, month, year);
}

void SpeakDayMonthYear(int day, int month, int year) {
  bool validMonth = month >= 1 && month <= 12;
  if (day == 1) {
    PlaySoundKey("_primeir");
  } else {
    SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(day)), false);
  }
  PlaySoundKey("_de");
  if (validMonth) PlaySoundKey(("_" + std::string(months[month - 1])).substr(0, NumberKeyLength));
  PlaySoundKey("_de");
  if (year >= 2000) SpeakNumberWords(NumberToWords(2000), false);
  if (year > 2000) PlaySoundKey("_e");
  if (year % 100 != 0) SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(year % 100)), false);
}

void SpeakClockTime(int hours, int minutes) {
  SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(hours)), true);
  if (minutes == 0) {
    PlaySoundKey(hours < 2 ? "_hora" : "_horas");
    return;
  }
  PlaySoundKey("_e");
  SpeakNumberWords(NumberToWords(static_cast<std::uint64_t>(minutes)), false);
}

void SayTimeNow() {
  ConsoleTime now = ConsoleGetTime();
  SpeakTime(now.hour, now.minute);
}

void SayDateNow() {
  ConsoleDate today = ConsoleGetDate();
  SpeakDate(today.day, today.month, today.year);
}
