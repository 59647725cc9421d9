/*
 * Opens the synthesizer library at run time and forwards the voice's calls to it through function
 * pointers. One macro list produces both the pointer fields and the symbol table that MbrolaLoad
 * has resolved, so the two cannot drift apart. The library handle is the state each wrapper tests:
 * it stays set only after a complete load, so MbrolaLoad has to succeed before an entry is called.
 * Handle and pointers are shared by the whole process and have no lock.
 */
#include "tradutor/portug/mbrola_library.h"

#include <iterator>

#include "platform/dynlib.h"
#include "platform/paths.h"

namespace {

// Left undefined here, as the entry points only pass pointers to it.
struct MbrolaPhone;

// Every entry point of the library, in the order they are resolved.
#define MBROLA_SYMBOLS(X)                                                 \
  X(int, init_MBR, (const char*))                                         \
  X(int, init_rename_MBR, (const char*, const char*, const char*))        \
  X(int, write_MBR, (const char*))                                        \
  X(int, flush_MBR, ())                                                   \
  X(int, read_MBR, (short*, int))                                         \
  X(int, readtype_MBR, (void*, int, int))                                 \
  X(void, close_MBR, ())                                                  \
  X(int, reset_MBR, ())                                                   \
  X(int, lastError_MBR, ())                                               \
  X(int, lastErrorStr_MBR, (char*, int))                                  \
  X(void, setNoError_MBR, (int))                                          \
  X(int, getNoError_MBR, ())                                              \
  X(void, setFreq_MBR, (int))                                             \
  X(int, getFreq_MBR, ())                                                 \
  X(void, setVolumeRatio_MBR, (float))                                    \
  X(float, getVolumeRatio_MBR, ())                                        \
  X(int, getVersion_MBR, (char*, int))                                    \
  X(int, getDatabaseInfo_MBR, (char*, int, int))                          \
  X(int, setParser_MBR, (void*))                                          \
  X(MbrolaPhone*, init_Phone, (const char*, float))                       \
  X(int, reset_Phone, (MbrolaPhone*))                                     \
  X(void, close_Phone, (MbrolaPhone*))                                    \
  X(int, appendf0_Phone, (MbrolaPhone*, float, float))

struct Entries {
  MBROLA_SYMBOLS(DYNLIB_FIELD)
};
Entries entries;

#define MBROLA_SYMBOL(result, name, params) DynSymbol{#name, &entries.name},
// Each row pairs an exported name with the address of its pointer in entries, for DynLibResolve to
// fill.
const DynSymbol symbols[] = {MBROLA_SYMBOLS(MBROLA_SYMBOL)};
#undef MBROLA_SYMBOL

constexpr const char* FileName = "mbrola.so";
DynLib* library = nullptr;
std::vector<std::string> chosenCandidates;

}  // namespace

std::vector<std::string> MbrolaCandidates() {
  if (!chosenCandidates.empty()) return chosenCandidates;
  return {ExecutableFolder() + "/" + FileName, NativeReadPath(std::string("c:\\kalimu\\") + FileName),
          NativeReadPath(std::string("c:\\kalimu\\doraltts\\") + FileName)};
}

void MbrolaSetCandidates(const std::vector<std::string>& files) { chosenCandidates = files; }

bool MbrolaLoad() {
  if (library) return true;
  for (const std::string& file : MbrolaCandidates()) {
    // Only a path: a bare name would be looked up in the system's library folders.
    if (file.find('/') == std::string::npos) continue;
    // The first file that opens ends the search, even if its entry points then prove incomplete.
    if ((library = DynLibOpen(file))) break;
  }
  if (!library) return false;
  // A partly resolved library is closed again, so a non-null library also means that the whole set
  // of pointers was resolved.
  if (DynLibResolve(library, symbols, std::size(symbols)) != std::size(symbols)) {
    MbrolaUnload();
    return false;
  }
  return true;
}

void MbrolaUnload() {
  DynLibClear(symbols, std::size(symbols));
  DynLibClose(library);
  // Null makes the wrappers answer failure again and lets the next MbrolaLoad search anew.
  library = nullptr;
}

bool MbrolaLoaded() { return library != nullptr; }

int MbrolaInit(const std::string& databasePath) {
  // Without a library the answer is -1, because negative already means failure here.
  return library ? entries.init_MBR(NativeReadPath(databasePath).c_str()) : -1;
}

int MbrolaWrite(const std::string& lines) { return library ? entries.write_MBR(lines.c_str()) : -1; }

void MbrolaFlush() {
  if (library) entries.flush_MBR();
}

int MbrolaRead(short* samples, int count) {
  if (!library) return 0;
  // Keeps a C++ exception from reaching the caller, who sees 0 as for a read with nothing ready.
  try {
    return entries.read_MBR(samples, count);
  } catch (...) {
    return 0;
  }
}

void MbrolaReset() {
  if (library) entries.reset_MBR();
}

void MbrolaSetNoError(int value) {
  if (library) entries.setNoError_MBR(value);
}

void MbrolaClose() {
  if (library) entries.close_MBR();
}
