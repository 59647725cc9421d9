// Loaded with LD_PRELOAD by startup_time.sh: notes the wall-clock time (ns) of every frame the
// program shows, one line per frame, in the file named by FRAME_CLOCK_OUT.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void note() {
  const char* out = std::getenv("FRAME_CLOCK_OUT");
  if (out == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (FILE* file = std::fopen(out, "a")) {
    std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  using Real = int (*)(SDL_Window*, const SDL_Rect*, int);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  const int result = real(window, rects, count);
  note();
  return result;
}
