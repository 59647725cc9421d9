/*
 * Wraps the dlopen calls behind an opaque handle that is the dlopen pointer itself. Resolving
 * looks each name up and writes its address into the caller's slot; those addresses may dangle
 * once the library is unloaded, so slots are cleared before closing.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

void* handle(DynLib* library) { return static_cast<void*>(library); }

// Function pointers and object pointers have the same size on POSIX; copying the bytes keeps
// the store free of aliasing casts.
void store(void* slot, void* address) {
  static_assert(sizeof(void*) == sizeof(void (*)()));
  std::memcpy(slot, &address, sizeof address);
}

}  // namespace

DynLib* DynLibOpen(std::string_view fileName) {
  // dlopen needs a terminated string, which a string_view does not promise.
  const std::string name(fileName);
  return static_cast<DynLib*>(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void DynLibClose(DynLib* library) {
  if (library) dlclose(handle(library));
}

std::string DynLibPath(DynLib* library) {
  link_map* map = nullptr;
  if (!library || dlinfo(handle(library), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return map->l_name;
}

void* DynLibSymbol(DynLib* library, const char* name) {
  return library ? dlsym(handle(library), name) : nullptr;
}

std::size_t DynLibResolve(DynLib* library, const DynSymbol* symbols, std::size_t count) {
  std::size_t found = 0;
  for (std::size_t i = 0; i < count; ++i) {
    void* address = DynLibSymbol(library, symbols[i].name);
    // Stored even when null, so a missing symbol replaces an older pointer; three names with one
    // missing return 2.
    store(symbols[i].slot, address);
    if (address) ++found;
  }
  return found;
}

void DynLibClear(const DynSymbol* symbols, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) store(symbols[i].slot, nullptr);
}
