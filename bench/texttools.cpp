// The text tools' hot paths: a 100 000-character text loaded, joined from hard-wrapped lines and
// wrapped to the window; one key's work on it (re-wrapping a long paragraph and drawing the
// window); and a folder of 20 000 files listed, filtered and sorted for the file chooser. Runs on
// SDL's dummy video driver with a throw-away home and folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "console/window.h"
#include "platform/paths.h"
#include "texttools/file_chooser.h"
#include "texttools/file_list.h"
#include "texttools/paragraph_text.h"

namespace {

constexpr int Width = 80;

std::string scratchFolder() {
  static std::string folder = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char name[] = "/tmp/bench_texttools_XXXXXX";
    const std::string made = mkdtemp(name) != nullptr ? name : "/tmp";
    for (const char* variable : {"TECORA_ROOT", "XDG_CONFIG_HOME", "TECORA_SYSDIR", "XDG_DATA_HOME"})
      setenv(variable, made.c_str(), 1);
    return made;
  }();
  return folder;
}

// About 100 000 characters of Portuguese-like prose, hard-wrapped at 72 columns, paragraphs of
// about 1 500 characters separated by empty lines.
TextLines hardWrappedText() {
  static const char* words[] = {"mensagem", "de", "voz", "para", "o", "amigo", "que", "mora", "longe",
                                "com", "saudade", "e", "carinho", "hoje", "amanhã"};
  TextLines lines;
  std::string line;
  std::size_t total = 0, inParagraph = 0;
  for (std::size_t i = 0; total < 100'000; ++i) {
    const std::string word = words[(i * 7) % 15];
    if (line.size() + word.size() + 1 > 72) {
      total += line.size() + 1;
      inParagraph += line.size() + 1;
      lines.push_back(line);
      line.clear();
      if (inParagraph > 1500) {
        lines.emplace_back();
        inParagraph = 0;
      }
    }
    line += (line.empty() ? "" : " ") + word;
  }
  lines.push_back(line);
  return lines;
}

void LoadAndReformat(benchmark::State& state) {
  const TextLines given = hardWrappedText();
  std::size_t shown = 0;
  for (auto _ : state) {
    TextLines lines = given;
    for (std::string& line : lines) ExpandLeadingTabs(line);
    lines = JoinHardWrapped(lines);
    WrapAll(lines, Width);
    shown = lines.size();
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["display_lines"] = static_cast<double>(shown);
}
BENCHMARK(LoadAndReformat)->Unit(benchmark::kMillisecond);

// One key in the middle of the text: a word typed into the first line of a long paragraph,
// which re-wraps the whole paragraph, then the 23-row window drawn.
void KeyWithRewrap(benchmark::State& state) {
  scratchFolder();
  ConsoleOpen();
  TextLines lines = JoinHardWrapped(hardWrappedText());
  // One paragraph of 20 000 characters in the middle.
  std::string longParagraph;
  while (longParagraph.size() < 20'000) longParagraph += lines[2] + " ";
  lines.insert(lines.begin() + static_cast<long>(lines.size() / 2), longParagraph);
  WrapAll(lines, Width);
  // The first line of the paragraph with the most continuation lines.
  int at = 0, longest = 0;
  for (int i = 0, run = 0; i < static_cast<int>(lines.size()); ++i) {
    run = IsContinuation(lines[static_cast<std::size_t>(i)]) ? run + 1 : 0;
    if (run > longest) longest = run, at = i - run;
  }
  ConsoleSetWindow(1, 2, Width, 24);
  bool grow = true;
  for (auto _ : state) {
    std::string& line = lines[static_cast<std::size_t>(at)];
    if (grow) {
      line.insert(0, "x ");
    } else {
      line.erase(0, 2);
    }
    grow = !grow;
    RewrapFrom(lines, at, Width);
    for (int row = 0; row < 23; ++row) {
      const std::string& shown = lines[static_cast<std::size_t>(at + row)];
      ConsoleGotoXY(1, row + 1);
      ConsoleWriteText(shown.data(), shown.size());
      ConsoleClearToEol();
    }
  }
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(KeyWithRewrap)->Unit(benchmark::kMicrosecond);

void ListAndSortFolder(benchmark::State& state) {
  const std::string folder = scratchFolder() + "/muitos";
  static bool made = false;
  if (!made) {
    made = true;
    CreateNativeDirectories(folder);
    for (int i = 0; i < 20'000; ++i) {
      std::ofstream(folder + "/arquivo " + std::to_string((i * 7919) % 20'000) + (i % 3 ? ".txt" : ".wav"));
    }
  }
  const ChooserPattern pattern = ParseChooserPattern("*.*");
  const int kind = static_cast<int>(state.range(0));
  std::size_t listed = 0;
  for (auto _ : state) {
    std::vector<DirectoryEntry> entries;
    ListDirectory(folder, entries, ChooserNeedsDetails(FileAttrArchive, kind));
    std::vector<FileEntry> chosen = SelectEntries(entries, pattern.names, FileAttrArchive);
    SortEntries(chosen, kind);
    listed = chosen.size();
  }
  state.counters["files"] = static_cast<double>(listed);
}
BENCHMARK(ListAndSortFolder)->Arg(SortByName)->Arg(SortByExtension)->Arg(SortBySize)->Arg(SortByTime)
    ->Unit(benchmark::kMillisecond);

}  // namespace
