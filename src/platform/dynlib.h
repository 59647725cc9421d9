#pragma once
// Libraries loaded at run time. A library's entry points are listed once, in a list macro of
// X(result, name, parameters) entries; the list is expanded into a struct of typed pointers
// (DYNLIB_FIELD) and into the symbol table the loader fills (DynSymbol). A missing library or
// symbol is an ordinary answer: nullptr, or an empty pointer.
//
//   #define LAME_SYMBOLS(X) X(int, lame_close, (void*)) ...
//   struct LameEntries { LAME_SYMBOLS(DYNLIB_FIELD) } lame;
//   #define LAME_SYMBOL(result, name, params) DynSymbol{#name, &lame.name},
//   const DynSymbol lameSymbols[] = {LAME_SYMBOLS(LAME_SYMBOL)};

#include <cstddef>
#include <string>
#include <string_view>

#define DYNLIB_FIELD(result, name, params) result(*name) params = nullptr;

struct DynLib;

struct DynSymbol {
  const char* name;
  void* slot;  // address of a function pointer of the entries struct
};

// Loads a library by file name (searched the system's way) or path; nullptr when it cannot
// be loaded. Each successful open must be matched by DynLibClose.
DynLib* DynLibOpen(std::string_view fileName);
void DynLibClose(DynLib* library);
// Full path of the file the library was loaded from; empty when unknown.
std::string DynLibPath(DynLib* library);
// The entry point exported under the name, or nullptr.
void* DynLibSymbol(DynLib* library, const char* name);
// Fills every slot with its entry point (empty when not exported); returns how many exist.
std::size_t DynLibResolve(DynLib* library, const DynSymbol* symbols, std::size_t count);
// Empties every slot.
void DynLibClear(const DynSymbol* symbols, std::size_t count);
