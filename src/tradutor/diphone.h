#pragma once
// The built-in diphone voice: the "DIFONES2" unit database (index + data file), and the
// synthesizer that turns a bracketed phoneme string into sound handed to a sink (the speech
// front-end plays it). Starting it from the settings is diphone_settings.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Opens the voice from the two folders (program notation, or plain Linux paths): 0 ready; 1 a
// folder, the index or the data file cannot be used; 2 the rule or exception file cannot be
// loaded.
int DiphoneOpen(std::string_view lettersFolder, std::string_view diphoneFolder);
void DiphoneSetTiming(int cut, int minimumKept, int groupPause);
// Frees the buffer and the index, closes the data file and discards the rules.
void DiphoneClose();
// The database name for the next start ("DIFONES" + rate of the speech settings); empty or
// never set means "DIFONES2". At most 8 characters are kept.
void DiphoneSetDatabaseName(std::string_view name);
std::string DiphoneDatabaseName();  // for the start-up error message
bool DiphoneIsOpen();
std::string DiphoneOpenLettersFolder();  // the open voice's letters folder, ending in "\"; else empty

// What one synthesis did; faults name the units behind the last three counters.
struct DiphoneReport {
  int units = 0;               // database units appended
  int letterFiles = 0;         // recorded-letter files appended
  int fallbacks = 0;           // units missing from the database, replaced by shorter ones
  int noiseBursts = 0;         // one- or two-character units missing: a noise burst instead
  int droppedUnits = 0;        // longer units missing with no shorter form: nothing appended
  int missingLetterFiles = 0;  // recorded-letter files that could not be read
  std::vector<std::string> faults;
};

// Receives each finished WAV image (44-byte header, then 11025 Hz 8-bit mono samples) and waits
// until it has been played; false ends the synthesis (a key was pressed).
using DiphoneSink = std::function<bool(const std::uint8_t* image, std::size_t size)>;

// Synthesizes the phoneme string, handing the sound to the sink; keepPunctuation makes
// punctuation units instead of pauses. Needs DiphoneOpen.
DiphoneReport DiphoneSynthesize(std::string_view phonemes, bool keepPunctuation, const DiphoneSink& sink);

// The units the phoneme string asks for from a database that holds every unit of at most
// 8 characters (upper-case names), and the recorded-letter files it plays ("_98"), added to
// units. Needs no open voice; the report counts what even such a database would lack.
DiphoneReport DiphoneUnitsWanted(std::string_view phonemes, bool keepPunctuation, std::set<std::string>& units);

// The fixed layout of the database: 15-byte index records sorted by length-prefixed name.
constexpr std::size_t DiphoneIndexRecordSize = 15;
constexpr std::size_t DiphoneUnitNameMax = 8;
