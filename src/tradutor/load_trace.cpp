#include "tradutor/load_trace.h"

#include <cstddef>

namespace {

// The loaders run a few times a session (start-up, a voice change): a handful of lines is all
// the trace can be owed.
constexpr std::size_t KeptMax = 8;

LoadTraceSink sink = nullptr;
std::vector<std::string> kept;

}  // namespace

void LoadTraceSetSink(LoadTraceSink newSink) {
  sink = newSink;
  if (sink == nullptr) return;
  for (const std::string& line : kept) sink(line);
  kept.clear();
}

void LoadTraceWrite(std::string line) {
  if (sink != nullptr) {
    sink(line);
    return;
  }
  if (kept.size() == KeptMax) kept.erase(kept.begin());
  kept.push_back(std::move(line));
}

std::vector<std::string> LoadTraceKept() { return kept; }
