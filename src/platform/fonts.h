#pragma once
// Installed fonts found by family name, as the desktop's font configuration knows them.

#include <string>
#include <string_view>

struct FontFile {
  std::string path;  // empty when no font was found at all
  bool bold = false;  // the file's own weight is bold or heavier
};

// Starts loading the font configuration in the background, so that it is ready by the time the
// first font is looked for. Optional: FontFind loads it itself when this was not called.
void FontPrepare();

// The font file for the family and weight (100..900). A family that is not installed is
// replaced by DejaVu Sans Mono, then by any fixed-pitch font.
FontFile FontFind(std::string_view family, int weight);
