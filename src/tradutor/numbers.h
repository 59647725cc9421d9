#pragma once
// The recorded voice's numbers: Portuguese number words, and their recordings ("_" + word, at
// most 8 characters, 11025 Hz 8-bit mono, in the recorded-letters folder) joined into one
// sound, so a number plays without gaps. Speaking them is speech/spoken_numbers.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t NumberKeyLength = 8;  // recording keys are cut to this many characters

// Words for 0 .. 999 999 999 999 999 ("vinte e um", "mil e quinhentos", "mil " for 1000: a text
// ending in a group name keeps that name's blank). Larger numbers give an empty text.
std::string NumberToWords(std::uint64_t number);
// The recording key of one word: accents of "ã"/"õ" dropped, "dezessete" as "dezeset", cut to 8.
std::string NumberWordKey(std::string_view word);
// The keys of the blank-separated words; feminine turns a last "um"/"dois" into "uma"/"duas".
std::vector<std::string> NumberWordKeys(std::string_view words, bool feminine);

// Receives each joined WAV image (44-byte header, then the samples) in order.
using NumberSoundSink = std::function<void(const std::uint8_t* image, std::size_t size)>;
// Joins the recordings of the keys from lettersFolder (program notation, ending in "\") into
// images of at most 30 000 samples handed to the sink; found hears each key whose recording
// was read. Missing recordings are skipped.
void NumberJoinRecordings(const std::vector<std::string>& keys, std::string_view lettersFolder,
                          const std::function<void(std::string_view key)>& found, const NumberSoundSink& sink);
