// The start-up peer of the program: the least an SDL2 program does to show a window the size of
// ours — the same hints, the same window class, the same flags, one fill and one showing of the
// whole surface — and then it waits for events until it is closed. bench/startup.py times it
// beside the program from launch to its first shown frame.
//   bench_bare_window WIDTH HEIGHT
#include <SDL2/SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 720;
  const int height = argc > 2 ? std::atoi(argv[2]) : 400;
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", "org.tecora.FolimoKel", 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.tecora.FolimoKel", 0);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "org.tecora.FolimoKel");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                        height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return 1;
  SDL_ShowWindow(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 170));
  SDL_Rect whole{0, 0, surface->w, surface->h};
  SDL_UpdateWindowSurfaceRects(window, &whole, 1);
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
