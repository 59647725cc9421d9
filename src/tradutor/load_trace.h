#pragma once
// What the voices' loaders leave out of their data files, for the program's debug trace: one
// summary line a file, written, never spoken. The trace belongs to a higher layer, which sets the
// sink; the last lines written before it is set are kept and handed over when it is.

#include <string>
#include <string_view>
#include <vector>

using LoadTraceSink = void (*)(std::string_view line);

// The sink receives every later line at once and, first, the lines kept so far; nullptr keeps.
void LoadTraceSetSink(LoadTraceSink sink);
// A line for the trace: to the sink when one is set, else kept (the newest few).
void LoadTraceWrite(std::string line);
// The lines kept while no sink is set, oldest first.
std::vector<std::string> LoadTraceKept();
