#pragma once
// What the fuzz targets share: the check of a property, the splitting of one input into the
// several texts a parser takes, and a private folder for parsers that read files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Each target defines it; libFuzzer or the corpus driver calls it once per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The input as text (Windows-1252 bytes, as the parsers take them).
inline std::string_view FuzzText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A property that must hold: when it does not, says which and ends the process abnormally, so
// libFuzzer keeps the input and the corpus test fails.
void FuzzCheck(bool holds, std::string_view property);

// The text before the first NUL byte (all of it when there is none); input moves past the NUL.
// Lets one input hold a key, a value and a file, say.
std::string_view FuzzTakeField(std::string_view& input);

// A folder of its own under the tests' scratch folder (else the temporary folder), made at the
// first call and removed at a normal end of the process; the data root and the config folder
// point into it, so no parser ever touches a real home. Native path, without a trailing slash.
const std::string& FuzzScratchFolder();
