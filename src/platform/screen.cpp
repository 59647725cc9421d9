#include "platform/screen.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_ttf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/fonts.h"
#include "platform/text.h"

namespace {

SDL_Window* window = nullptr;
TTF_Font* font = nullptr;
ScreenMetrics metrics;
std::string fontPath;
bool synthesizeBold = false;
int fontPointSize = 0;
unsigned fontHorizontalDpi = 72, fontVerticalDpi = 72;
// Magnified fonts by factor, made when first asked for.
std::unordered_map<int, TTF_Font*> scaledFonts;
// Cell images keyed by character and colour pair, in the window's pixel format.
std::unordered_map<std::uint64_t, SDL_Surface*> cellCache;
Uint32 cachedFormat = 0;
SDL_Rect dirty{0, 0, 0, 0};
bool overlay = false;
std::string openError;  // why the last ScreenOpen failed
Window focusBefore = None;  // the X window that had the focus before ScreenTakeFocus
// When the window's pixels were last shown, and the least time between two showings.
Uint64 lastShown = 0;
constexpr Uint64 FrameMs = 16;

// The window's X11 class and Wayland application id: launchers, task switchers and screen
// readers match it with the desktop entry of the same name. SDL reads them from its environment
// (a value the user set is kept). They are set while the program loads, before any thread runs:
// changing the environment while another thread reads it (SDL's audio thread does as it
// starts) can crash that thread.
const bool windowClassSet = [] {
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", TECORA_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", TECORA_APP_ID, 0);
  return true;
}();

bool videoStarted() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  // The window's pixels go straight to the display: a GPU renderer behind the window surface
  // would cost a third of a second at start (a software GL on many desktops) and gain nothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, TECORA_APP_ID);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  FontPrepare();  // after the display's input method is set up (see ScreenStartDisplay)
  // With no display SDL falls back to a window nobody sees and no key reaches: that is no
  // window, unless it was asked for by name (as the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && (wanted == nullptr || SDL_strcasecmp(wanted, driver) != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("no display can be reached (DISPLAY or WAYLAND_DISPLAY)");
    return false;
  }
  return true;
}

SDL_Color colourOf(ScreenRgb rgb) { return SDL_Color{rgb.red, rgb.green, rgb.blue, 255}; }

void markDirty(const SDL_Rect& rect) {
  if (rect.w <= 0 || rect.h <= 0) return;
  if (dirty.w <= 0 || dirty.h <= 0) {
    dirty = rect;
  } else {
    SDL_UnionRect(&dirty, &rect, &dirty);
  }
}

void clearCellCache() {
  for (auto& entry : cellCache) SDL_FreeSurface(entry.second);
  cellCache.clear();
}

void closeScaledFonts() {
  for (auto& entry : scaledFonts) TTF_CloseFont(entry.second);
  scaledFonts.clear();
}

SDL_Surface* windowSurface() { return window == nullptr ? nullptr : SDL_GetWindowSurface(window); }

// Maps all the pixel memory of a new window surface in one call: the first paint would otherwise
// take a page fault for every 4 KB of it, which costs milliseconds on a full-screen window.
void prefault(const SDL_Surface* surface) {
  if (surface == nullptr || surface->pixels == nullptr) return;
  const long page = sysconf(_SC_PAGESIZE);
  const auto start = reinterpret_cast<std::uintptr_t>(surface->pixels);
  const std::uintptr_t first = start & ~static_cast<std::uintptr_t>(page - 1);
  const std::size_t length = start - first + static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
  madvise(reinterpret_cast<void*>(first), length, MADV_POPULATE_WRITE);  // only a speed-up: failure is harmless
}

// Opens the font so that its line height is the cell height and its advance the cell width: the
// vertical and horizontal resolutions scale the outlines separately, as a font of a given
// height and average width does on the original desktop.
TTF_Font* openSized(int factor) {
  TTF_Font* opened = TTF_OpenFontDPI(fontPath.c_str(), fontPointSize * factor, fontHorizontalDpi,
                                     fontVerticalDpi);
  if (opened != nullptr && synthesizeBold) TTF_SetFontStyle(opened, TTF_STYLE_BOLD);
  return opened;
}

bool loadFont(const ScreenFont& wanted) {
  const FontFile file = FontFind(wanted.face, wanted.weight);
  fontPath = file.path;
  if (fontPath.empty()) return false;
  synthesizeBold = wanted.weight >= 600 && !file.bold;
  const int height = std::clamp(wanted.height, 4, 400);
  fontPointSize = height;
  fontHorizontalDpi = fontVerticalDpi = 72;
  TTF_Font* probe = openSized(1);
  if (probe == nullptr) return false;
  const int naturalHeight = std::max(1, TTF_FontHeight(probe));
  int naturalAdvance = 0;
  if (TTF_GlyphMetrics(probe, '0', nullptr, nullptr, nullptr, nullptr, &naturalAdvance) != 0 ||
      naturalAdvance <= 0) {
    naturalAdvance = std::max(1, height / 2);
  }
  TTF_CloseFont(probe);
  fontVerticalDpi = static_cast<unsigned>(std::max(1L, std::lround(72.0 * height / naturalHeight)));
  // The advance follows the horizontal resolution alone; a width of 0 keeps the face's proportions.
  const int width = wanted.width > 0 ? std::clamp(wanted.width, 2, 400) : 0;
  fontHorizontalDpi = width > 0
      ? static_cast<unsigned>(std::max(1L, std::lround(72.0 * width / naturalAdvance)))
      : fontVerticalDpi;
  font = openSized(1);
  if (font == nullptr) return false;
  int advance = 0;
  TTF_GlyphMetrics(font, 'M', nullptr, nullptr, nullptr, nullptr, &advance);
  metrics.cellWidth = std::max(1, advance);
  metrics.cellHeight = std::max(1, TTF_FontHeight(font));
  metrics.ascent = TTF_FontAscent(font);
  metrics.overhang = 0;
  return true;
}

// Control bytes and the blank show as background alone.
bool isBlankCell(std::uint8_t character) { return character <= 32; }

// The font drawn at factor times the cell size, opened when first asked for.
TTF_Font* fontAt(int factor) {
  if (factor == 1) return font;
  auto found = scaledFonts.find(factor);
  if (found == scaledFonts.end()) found = scaledFonts.emplace(factor, openSized(factor)).first;
  return found->second;
}

// One character cell, factor times the normal size, drawn once for each character, colour pair
// and factor.
SDL_Surface* cellImage(std::uint8_t character, ScreenRgb text, ScreenRgb background,
                       const SDL_PixelFormat* format, int factor = 1) {
  if (format->format != cachedFormat) {
    clearCellCache();
    cachedFormat = format->format;
  }
  const std::uint64_t key = std::uint64_t(factor & 0xFF) << 56 | std::uint64_t{character} << 48 |
                            std::uint64_t{text.red} << 40 | std::uint64_t{text.green} << 32 |
                            std::uint64_t{text.blue} << 24 | std::uint64_t{background.red} << 16 |
                            std::uint64_t{background.green} << 8 | background.blue;
  const auto found = cellCache.find(key);
  if (found != cellCache.end()) return found->second;
  TTF_Font* face = fontAt(factor);
  if (face == nullptr) return nullptr;
  SDL_Surface* cell = SDL_CreateRGBSurfaceWithFormat(0, metrics.cellWidth * factor, metrics.cellHeight * factor,
                                                     format->BitsPerPixel, format->format);
  if (cell == nullptr) return nullptr;
  SDL_FillRect(cell, nullptr, SDL_MapRGB(cell->format, background.red, background.green, background.blue));
  // The unassigned positions of the code page have no character and show as blanks.
  const std::string utf8 = Utf8FromCp1252(std::string(1, static_cast<char>(character)));
  if (!utf8.empty()) {
    SDL_Surface* glyph = TTF_RenderUTF8_Shaded(face, utf8.c_str(), colourOf(text), colourOf(background));
    if (glyph != nullptr) {
      SDL_Rect target{metrics.overhang, 0, glyph->w, glyph->h};
      SDL_BlitSurface(glyph, nullptr, cell, &target);
      SDL_FreeSurface(glyph);
    }
  }
  cellCache.emplace(key, cell);
  return cell;
}

}  // namespace

bool ScreenStartDisplay() { return videoStarted(); }

ScreenSize ScreenWorkArea() {
  SDL_Rect bounds{0, 0, 0, 0};
  if (!videoStarted() || SDL_GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 ||
      bounds.h <= 0) {
    return ScreenSize{1024, 768};
  }
  return ScreenSize{bounds.w, bounds.h};
}

bool ScreenOpen(std::string_view title, const ScreenFont& wanted, ScreenSize work, int columns, int rows,
                int minColumns, int minRows, bool maximized) {
  if (window != nullptr) return true;
  if (!videoStarted() || (TTF_WasInit() == 0 && TTF_Init() != 0)) {
    openError = SDL_GetError();
    return false;
  }
  if (!loadFont(wanted)) {
    openError = fontPath.empty() ? "no font found" : SDL_GetError();
    ScreenClose();
    return false;
  }
  const int width = std::min(columns * metrics.cellWidth, work.width);
  const int height = std::min(rows * metrics.cellHeight, work.height);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (maximized) flags |= SDL_WINDOW_MAXIMIZED;
  window = SDL_CreateWindow(Utf8FromCp1252(title).c_str(), SDL_WINDOWPOS_UNDEFINED,
                            SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (window == nullptr) {
    openError = SDL_GetError();
    ScreenClose();
    return false;
  }
  SDL_SetWindowMinimumSize(window, std::min(width, minColumns * metrics.cellWidth),
                           std::min(height, minRows * metrics.cellHeight));
  SDL_SetWindowMaximumSize(window, width, height);
  SDL_ShowWindow(window);
  prefault(windowSurface());
  dirty = SDL_Rect{0, 0, 0, 0};
  overlay = false;
  return true;
}

void ScreenClose() {
  clearCellCache();
  closeScaledFonts();
  if (font != nullptr) TTF_CloseFont(font);
  font = nullptr;
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  if (TTF_WasInit() != 0) TTF_Quit();
  metrics = ScreenMetrics{};
  dirty = SDL_Rect{0, 0, 0, 0};
  overlay = false;
}

bool ScreenIsOpen() { return window != nullptr; }

const std::string& ScreenOpenError() { return openError; }

ScreenMetrics ScreenCellMetrics() { return metrics; }

void ScreenDrawRun(int column, int row, const std::uint8_t* characters, int count, ScreenRgb text,
                   ScreenRgb background) {
  SDL_Surface* surface = windowSurface();
  if (surface == nullptr || count <= 0) return;
  const Uint32 backgroundPixel = SDL_MapRGB(surface->format, background.red, background.green, background.blue);
  SDL_Rect target{column * metrics.cellWidth, row * metrics.cellHeight, metrics.cellWidth,
                  metrics.cellHeight};
  for (int i = 0; i < count;) {
    // A run of blanks is background only: one fill instead of a copy per cell.
    int blanks = 0;
    while (i + blanks < count && isBlankCell(characters[i + blanks])) ++blanks;
    if (blanks > 0) {
      SDL_Rect run{target.x, target.y, blanks * metrics.cellWidth, metrics.cellHeight};
      SDL_FillRect(surface, &run, backgroundPixel);
      target.x += run.w;
      i += blanks;
      continue;
    }
    if (SDL_Surface* cell = cellImage(characters[i], text, background, surface->format)) {
      SDL_Rect place = target;
      SDL_BlitSurface(cell, nullptr, surface, &place);
    }
    target.x += metrics.cellWidth;
    ++i;
  }
  markDirty(SDL_Rect{column * metrics.cellWidth, row * metrics.cellHeight,
                     count * metrics.cellWidth, metrics.cellHeight});
}

void ScreenFillPixels(int x, int y, int width, int height, ScreenRgb colour) {
  SDL_Surface* surface = windowSurface();
  if (surface == nullptr) return;
  SDL_Rect area{x, y, width, height};
  SDL_FillRect(surface, &area, SDL_MapRGB(surface->format, colour.red, colour.green, colour.blue));
  markDirty(area);
}

bool ScreenScrollUp(int left, int top, int right, int bottom) {
  SDL_Surface* surface = windowSurface();
  if (surface == nullptr) return true;
  if (overlay) return false;
  const int x = std::clamp(left * metrics.cellWidth, 0, surface->w);
  const int xEnd = std::clamp((right + 1) * metrics.cellWidth, 0, surface->w);
  const int yTop = std::clamp(top * metrics.cellHeight, 0, surface->h);
  const int yEnd = std::clamp((bottom + 1) * metrics.cellHeight, 0, surface->h);
  const int line = metrics.cellHeight;
  if (xEnd <= x || yEnd - yTop <= line) return true;
  // Rows overlap, so move them line by line from the top: each pixel row goes up before it is
  // overwritten.
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int bytesPerPixel = surface->format->BytesPerPixel;
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = yTop; y + line < yEnd; ++y) {
    std::copy_n(pixels + (y + line) * surface->pitch + x * bytesPerPixel, (xEnd - x) * bytesPerPixel,
                pixels + y * surface->pitch + x * bytesPerPixel);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  markDirty(SDL_Rect{x, yTop, xEnd - x, yEnd - yTop});
  return true;
}

void ScreenDrawScaledText(int x, int y, int factor, std::string_view text, ScreenRgb textColour,
                          ScreenRgb background) {
  SDL_Surface* surface = windowSurface();
  if (surface == nullptr || factor < 1 || factor > 255 || text.empty() || fontAt(factor) == nullptr) return;
  const int cellWidth = metrics.cellWidth * factor;
  SDL_Rect area{x, y, cellWidth * static_cast<int>(text.size()), metrics.cellHeight * factor};
  SDL_FillRect(surface, &area, SDL_MapRGB(surface->format, background.red, background.green, background.blue));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto character = static_cast<std::uint8_t>(text[i]);
    if (isBlankCell(character)) continue;
    if (SDL_Surface* cell = cellImage(character, textColour, background, surface->format, factor)) {
      SDL_Rect place{x + static_cast<int>(i) * cellWidth, y, cell->w, cell->h};
      SDL_BlitSurface(cell, nullptr, surface, &place);
    }
  }
  markDirty(area);
  overlay = true;
}

void ScreenDrawPicture(const std::uint8_t* rgb, int width, int height, int x, int y) {
  SDL_Surface* surface = windowSurface();
  if (surface == nullptr || rgb == nullptr || width <= 0 || height <= 0) return;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(rgb), width, height, 24, width * 3, SDL_PIXELFORMAT_RGB24);
  if (picture == nullptr) return;
  SDL_Rect target{x, y, width * 2, height * 2};
  SDL_BlitScaled(picture, nullptr, surface, &target);
  SDL_FreeSurface(picture);
  markDirty(SDL_Rect{x, y, width * 2, height * 2});
  overlay = true;
}

void ScreenForgetOverlays() { overlay = false; }

void ScreenPresent() {
  // Each showing is a round trip to the display server: a burst of small writes (a prompt
  // written and spoken piece by piece) is shown once per frame, the rest by ScreenFlush.
  if (SDL_GetTicks64() - lastShown >= FrameMs) ScreenFlush();
}

void ScreenFlush() {
  if (window == nullptr || dirty.w <= 0 || dirty.h <= 0) return;
  SDL_Surface* surface = windowSurface();
  if (surface != nullptr) {
    SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_Rect shown;
    if (SDL_IntersectRect(&dirty, &whole, &shown)) SDL_UpdateWindowSurfaceRects(window, &shown, 1);
  }
  dirty = SDL_Rect{0, 0, 0, 0};
  lastShown = SDL_GetTicks64();
}

void ScreenSetTitle(std::string_view title) {
  if (window != nullptr) SDL_SetWindowTitle(window, Utf8FromCp1252(title).c_str());
}

namespace {

// The X display and window behind the SDL window; false on other video drivers.
bool x11Window(Display*& display, Window& xWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xWindow = info.info.x11.window;
  return true;
}

}  // namespace

void ScreenNoteFocus() {
  focusBefore = None;
  // A connection of its own: the window (and SDL's connection) may not exist yet.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  int revert = 0;
  XGetInputFocus(display, &focusBefore, &revert);
  XCloseDisplay(display);
}

void ScreenTakeFocus() {
  if (window == nullptr) return;
  SDL_RaiseWindow(window);
  Display* display = nullptr;
  Window xWindow = None;
  if (!x11Window(display, xWindow)) return;
  if (focusBefore == xWindow) focusBefore = None;
  XSetInputFocus(display, xWindow, RevertToParent, CurrentTime);
  XFlush(display);
}

void ScreenReturnFocus() {
  Display* display = nullptr;
  Window xWindow = None;
  // PointerRoot (1) and None are no window to return to.
  if (focusBefore == None || focusBefore == PointerRoot || !x11Window(display, xWindow)) return;
  // The window may have gone meanwhile: an X error then is no reason to stop.
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSetInputFocus(display, focusBefore, RevertToParent, CurrentTime);
  XSync(display, False);
  XSetErrorHandler(previous);
  focusBefore = None;
}

int ScreenPixelWidth() {
  int width = 0;
  if (window != nullptr) SDL_GetWindowSize(window, &width, nullptr);
  return width;
}

std::uint64_t ScreenWindowId() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<std::uint64_t>(info.info.x11.window);
}
