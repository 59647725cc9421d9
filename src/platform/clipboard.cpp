/*
 * Moves text between SDL's UTF-8 clipboard and Windows-1252 strings, refusing both directions
 * until SDL's video subsystem is running.
 */
#include "platform/clipboard.h"

#include <SDL2/SDL.h>

#include "platform/text.h"

bool ClipboardSetText(std::string_view text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  return SDL_SetClipboardText(Utf8FromCp1252(text).c_str()) == 0;
}

bool ClipboardGetText(std::string& text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  // The refusal above leaves text untouched; a failure below leaves it empty.
  text.clear();
  if (SDL_HasClipboardText() == SDL_FALSE) return true;
  char* utf8 = SDL_GetClipboardText();
  if (utf8 == nullptr) return false;
  text = Cp1252FromUtf8(utf8);
  SDL_free(utf8);
  return true;
}
