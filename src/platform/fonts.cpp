/*
 * Turns a family name and weight into a font file by asking fontconfig. FontFind first waits for
 * the configuration that FontPrepare loads on another thread, then tries up to three families in
 * turn. An attempt has failed when its path is empty, which leads to the next.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

#include <future>

namespace {

// The font configuration, loaded at most once, possibly on another thread (FontPrepare).
std::future<bool> configuration;

bool configurationReady() {
  FontPrepare();
  // A future gives its result only once, so the static keeps it for later calls.
  static const bool ready = configuration.get();
  return ready;
}

// The best match for a family, or an empty answer when the match is only a substitute for a
// family that is not installed (fontconfig always answers with something).
FontFile match(std::string_view family, int weight, bool exactFamily) {
  FontFile result;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return result;
  const std::string name(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200, the FC_WEIGHT_BOLD
  // compared with below.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult status = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &status);
  FcPatternDestroy(pattern);
  if (found == nullptr) return result;
  bool familyMatches = !exactFamily;
  FcChar8* foundFamily = nullptr;
  // A font can carry several family names; one that equals the requested name, ignoring case, is
  // enough.
  for (int i = 0; !familyMatches && FcPatternGetString(found, FC_FAMILY, i, &foundFamily) == FcResultMatch; ++i) {
    familyMatches = strcasecmp(reinterpret_cast<const char*>(foundFamily), name.c_str()) == 0;
  }
  FcChar8* file = nullptr;
  if (familyMatches && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    // The string belongs to the found pattern, so it is copied before that is destroyed.
    result.path = reinterpret_cast<const char*>(file);
    int foundWeight = 0;
    result.bold = FcPatternGetInteger(found, FC_WEIGHT, 0, &foundWeight) == FcResultMatch &&
                  foundWeight >= FC_WEIGHT_BOLD;
  }
  FcPatternDestroy(found);
  return result;
}

}  // namespace

void FontPrepare() {
  if (!configuration.valid()) configuration = std::async(std::launch::async, [] { return FcInit() == FcTrue; });
}

FontFile FontFind(std::string_view family, int weight) {
  if (!configurationReady()) return {};
  weight = weight < 1 ? 400 : weight > 1000 ? 1000 : weight;
  FontFile result = family.empty() ? FontFile{} : match(family, weight, true);
  if (result.path.empty()) result = match("DejaVu Sans Mono", weight, true);
  // This is a generic alias, not an installed family's name, so the exact-name test would reject
  // its match.
  if (result.path.empty()) result = match("monospace", weight, false);
  return result;
}
