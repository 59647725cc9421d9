#pragma once
// JPEG decoding for the start-up picture.

#include <cstdint>
#include <string>
#include <vector>

struct JpegPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes per pixel
};

// Decodes the file at path (a Linux path) into 24-bit RGB. False, with picture left empty, when
// the file cannot be read, is not a JPEG, is damaged, or is larger than MaxJpegPixels.
bool JpegDecodeFile(const std::string& path, JpegPicture& picture);

constexpr long MaxJpegPixels = 4096L * 4096L;
