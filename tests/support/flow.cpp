#include "support/flow.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/ini.h"

namespace {

struct ProgramEnded {
  int status;
};

[[noreturn]] void endFlow(int status) { throw ProgramEnded{status}; }

void setVariable(const char* name, const std::filesystem::path& path) {
  std::filesystem::create_directories(path);
  setenv(name, path.c_str(), 1);
}

void push(SDL_Event& event) {
  ConsoleOpen();  // SDL's event queue exists from then on
  SDL_PushEvent(&event);
}

void pushKey(Uint32 type, SDL_Keycode key, unsigned modifiers) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.keysym.mod = static_cast<Uint16>(modifiers);
  push(event);
}

void pushText(std::string_view utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  const std::size_t length = std::min(utf8.size(), sizeof event.text.text - 1);
  utf8.copy(event.text.text, length);
  push(event);
}

void pushWindowEvent(Uint8 kind) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = kind;
  push(event);
}

std::deque<std::function<void()>> keySteps;

void nextKeyStep() {
  if (keySteps.empty()) return;
  const std::function<void()> step = std::move(keySteps.front());
  keySteps.pop_front();
  step();
}

std::size_t utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace

void FlowTest::SetUp() {
  const char* scratch = std::getenv("TECORA_TEST_SCRATCH");
  ASSERT_NE(scratch, nullptr) << "TECORA_TEST_SCRATCH is not set (run the tests through ctest)";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder = std::filesystem::path(scratch) /
      (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  home = folder.string();
  setVariable("HOME", folder);
  setVariable("TECORA_ROOT", folder / "root");
  setVariable("XDG_CONFIG_HOME", folder / "config");
  setVariable("XDG_DATA_HOME", folder / "data");
  setVariable("TECORA_SYSDIR", folder / "system");
  setVariable("XDG_RUNTIME_DIR", folder / "run");
  std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);  // as a session's is
  ConsoleSetExitHook(endFlow);
}

void FlowTest::TearDown() {
  try {
    ConsoleClose();
  } catch (const ProgramEnded&) {
  }
  if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  ConsoleSetExitHook(nullptr);
  ConsoleSetKeyWaitHook(nullptr);
  keySteps.clear();
  if (!HasFailure()) std::filesystem::remove_all(home);
}

std::vector<std::string> FlowTest::TemporaryFiles() const {
  std::vector<std::string> files;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(TemporaryFolder(), missing)) {
    files.push_back(entry.path().string());
  }
  return files;
}

void FlowTest::WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
  ASSERT_TRUE(IniWriteString(SuiteIniFolder() + "\\Tecora.ini", section, key, value));
}

int RunFlow(const std::function<void()>& flow, int timeoutSeconds) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::atomic<bool> timedOut = false;
  // A flow that waits for more keys than were given would wait for ever: close its window.
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!finished.wait_for(lock, std::chrono::seconds(timeoutSeconds), [&] { return done; })) {
      timedOut = true;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  int status = FlowReturned;
  try {
    flow();
  } catch (const ProgramEnded& ended) {
    status = ended.status;
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  if (timedOut) {
    ADD_FAILURE() << "the flow was still waiting after " << timeoutSeconds << " s";
    return FlowTimedOut;
  }
  return status;
}

void KeyDown(SDL_Keycode key, unsigned modifiers) { pushKey(SDL_KEYDOWN, key, modifiers); }
void KeyUp(SDL_Keycode key, unsigned modifiers) { pushKey(SDL_KEYUP, key, modifiers); }

void PressKey(SDL_Keycode key, unsigned modifiers) {
  KeyDown(key, modifiers);
  const bool printable = key >= 32 && key < 127;
  const bool controlLetter = (modifiers & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z;
  if (printable && !controlLetter) {
    char text = static_cast<char>(key);
    if ((modifiers & KMOD_SHIFT) && key >= SDLK_a && key <= SDLK_z) text = static_cast<char>(text - 'a' + 'A');
    pushText(std::string_view(&text, 1));
  }
  KeyUp(key, modifiers);
}

void TypeText(std::string_view utf8) {
  while (!utf8.empty()) {
    const std::size_t length = std::min(utf8Length(static_cast<unsigned char>(utf8[0])), utf8.size());
    const char c = utf8[0];
    if (length == 1 && c >= 'A' && c <= 'Z') {
      PressKey(c - 'A' + SDLK_a, KMOD_LSHIFT);
    } else if (length == 1 && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')) {
      PressKey(c);
    } else {
      pushText(utf8.substr(0, length));
    }
    utf8.remove_prefix(length);
  }
}

void PushFocus(bool gained) {
  pushWindowEvent(gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

void PushCloseRequest() { pushWindowEvent(SDL_WINDOWEVENT_CLOSE); }

std::string ScreenRow(int row) {
  const ConsoleRect window = ConsoleGetWindow();
  std::string text;
  for (int column = 1; column <= ConsoleColumns; ++column) {
    text += static_cast<char>(ConsoleCharAt(column - window.left + 1, row - window.top + 1));
  }
  return text;
}

std::string ScreenLine(int row) {
  std::string text = ScreenRow(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

namespace {

SDL_Surface* consoleSurface() {
  SDL_Window* window = ConsoleSdlWindow();
  return window == nullptr ? nullptr : SDL_GetWindowSurface(window);
}

Pixel pixelOf(SDL_Surface* surface, int x, int y) {
  if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {};
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
  Uint32 value = 0;
  std::memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
  Pixel pixel;
  SDL_GetRGB(value, surface->format, &pixel.red, &pixel.green, &pixel.blue);
  return pixel;
}

}  // namespace

// The console keeps its window to itself; only one exists at a time, found by its number.
SDL_Window* ConsoleSdlWindow() {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; window == nullptr && id < 100000; ++id) window = SDL_GetWindowFromID(id);
  return window;
}

Pixel WindowPixel(int x, int y) { return pixelOf(consoleSurface(), x, y); }

Pixel CellBackground(int column, int row) {
  return WindowPixel((column - 1) * ConsoleCellWidth(), (row - 1) * ConsoleCellHeight());
}

bool CellHasInk(int column, int row) {
  SDL_Surface* surface = consoleSurface();
  const int left = (column - 1) * ConsoleCellWidth(), top = (row - 1) * ConsoleCellHeight();
  const Pixel background = pixelOf(surface, left, top);
  for (int y = 0; y < ConsoleCellHeight(); ++y) {
    for (int x = 0; x < ConsoleCellWidth(); ++x) {
      if (!(pixelOf(surface, left + x, top + y) == background)) return true;
    }
  }
  return false;
}

void KeysOnDemand(std::vector<std::function<void()>> steps) {
  keySteps.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  ConsoleSetKeyWaitHook(nextKeyStep);
}
