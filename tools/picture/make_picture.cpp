// Draws the start-up picture: a letter envelope on a dark blue field with "Folimo Kel" below it,
// written as a baseline JPEG. Usage: make_picture <output.jpg>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <jpeglib.h>

namespace {

constexpr int Width = 128;
constexpr int Height = 96;

struct Colour {
  int r, g, b;
};
constexpr Colour Field{16, 32, 96};
constexpr Colour Paper{244, 240, 226};
constexpr Colour Ink{24, 40, 110};
constexpr Colour Title{255, 220, 60};

struct Canvas {
  std::vector<unsigned char> rgb = std::vector<unsigned char>(Width * Height * 3);

  void blend(int x, int y, Colour c, int alpha) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    unsigned char* p = &rgb[(y * Width + x) * 3];
    p[0] = static_cast<unsigned char>((c.r * alpha + p[0] * (255 - alpha)) / 255);
    p[1] = static_cast<unsigned char>((c.g * alpha + p[1] * (255 - alpha)) / 255);
    p[2] = static_cast<unsigned char>((c.b * alpha + p[2] * (255 - alpha)) / 255);
  }
  void fill(int left, int top, int right, int bottom, Colour c) {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) blend(x, y, c, 255);
  }
  // A two-pixel line, stepped along its longer axis.
  void line(int x0, int y0, int x1, int y1, Colour c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const int x = x0 + (x1 - x0) * i / steps;
      const int y = y0 + (y1 - y0) * i / steps;
      blend(x, y, c, 255);
      blend(x, y + 1, c, 255);
    }
  }
};

std::string findFont() {
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    path = reinterpret_cast<const char*>(file);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcFini();
  return path;
}

bool drawTitle(Canvas& canvas, const char* text, int top) {
  const std::string fontPath = findFont();
  if (fontPath.empty() || TTF_Init() != 0) return false;
  TTF_Font* font = TTF_OpenFont(fontPath.c_str(), 17);
  if (!font) return false;
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
  TTF_CloseFont(font);
  if (!rendered) return false;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!surface) return false;
  const int left = (Width - surface->w) / 2;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                      y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) canvas.blend(left + x, top + y, Title, row[x] >> 24);
  }
  SDL_FreeSurface(surface);
  TTF_Quit();
  return true;
}

bool writeJpeg(const Canvas& canvas, const char* path) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = Width;
  info.image_height = Height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(&canvas.rgb[info.next_scanline * Width * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_picture <output.jpg>\n");
    return 2;
  }
  Canvas canvas;
  canvas.fill(0, 0, Width - 1, Height - 1, Field);
  // The envelope: paper, its outline, the closed flap meeting in the middle, the fold lines.
  const int left = 28, top = 8, right = 99, bottom = 56, middle = (left + right) / 2;
  canvas.fill(left, top, right, bottom, Paper);
  canvas.line(left, top, right, top, Ink);
  canvas.line(left, bottom - 1, right, bottom - 1, Ink);
  canvas.line(left, top, left, bottom, Ink);
  canvas.line(right, top, right, bottom, Ink);
  canvas.line(left, top, middle, top + 28, Ink);
  canvas.line(right, top, middle, top + 28, Ink);
  canvas.line(left, bottom - 1, middle - 10, top + 30, Ink);
  canvas.line(right, bottom - 1, middle + 10, top + 30, Ink);
  if (!drawTitle(canvas, "Folimo Kel", 64)) {
    std::fprintf(stderr, "make_picture: no font for the title\n");
    return 1;
  }
  if (!writeJpeg(canvas, argv[1])) {
    std::fprintf(stderr, "make_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
