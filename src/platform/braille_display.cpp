#include "platform/braille_display.h"

#include <brlapi.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dynlib.h"
#include "platform/events.h"

namespace {

// Entry points of the client library, used through a handle of our own (one per connection).
#define BRLAPI_SYMBOLS(X)                                                                              \
  X(size_t, brlapi_getHandleSize, ())                                                                  \
  X(int, brlapi__openConnection,                                                                       \
    (brlapi_handle_t*, const brlapi_connectionSettings_t*, brlapi_connectionSettings_t*))              \
  X(void, brlapi__closeConnection, (brlapi_handle_t*))                                                 \
  X(brlapi__exceptionHandler_t, brlapi__setExceptionHandler, (brlapi_handle_t*, brlapi__exceptionHandler_t)) \
  X(int, brlapi__getDriverName, (brlapi_handle_t*, char*, size_t))                                     \
  X(int, brlapi__getDisplaySize, (brlapi_handle_t*, unsigned int*, unsigned int*))                     \
  X(int, brlapi__enterTtyMode, (brlapi_handle_t*, int, const char*))                                   \
  X(int, brlapi__writeDots, (brlapi_handle_t*, const unsigned char*))                                  \
  X(int, brlapi__readKey, (brlapi_handle_t*, int, brlapi_keyCode_t*))                                  \
  X(int, brlapi__acceptKeys, (brlapi_handle_t*, brlapi_rangeType_t, const brlapi_keyCode_t*, unsigned int)) \
  X(int, brlapi__ignoreKeys, (brlapi_handle_t*, brlapi_rangeType_t, const brlapi_keyCode_t*, unsigned int)) \
  X(ssize_t, brlapi__getParameter,                                                                     \
    (brlapi_handle_t*, brlapi_param_t, brlapi_param_subparam_t, brlapi_param_flags_t, void*, size_t))  \
  X(int, brlapi__setParameter,                                                                         \
    (brlapi_handle_t*, brlapi_param_t, brlapi_param_subparam_t, brlapi_param_flags_t, const void*, size_t))

struct Entries {
  BRLAPI_SYMBOLS(DYNLIB_FIELD)
};
Entries api;

#define BRLAPI_SYMBOL(result, name, params) DynSymbol{#name, &api.name},
const DynSymbol symbols[] = {BRLAPI_SYMBOLS(BRLAPI_SYMBOL)};
#undef BRLAPI_SYMBOL

constexpr std::string_view LibraryFiles[] = {"libbrlapi.so.0.8", "libbrlapi.so"};
constexpr std::size_t NameLength = 80;
constexpr auto CloseWait = std::chrono::milliseconds(500);

// The library is loaded once, with every entry point, and kept until the end.
bool loadLibrary() {
  static const bool loaded = [] {
    for (const std::string_view file : LibraryFiles) {
      DynLib* library = DynLibOpen(file);
      if (library == nullptr) continue;
      if (DynLibResolve(library, symbols, std::size(symbols)) == std::size(symbols)) return true;
      DynLibClear(symbols, std::size(symbols));
      DynLibClose(library);
    }
    return false;
  }();
  return loaded;
}

// The library's own handler of an error the daemon reports ends the process; here an error
// only ends the request that caused it.
void ignoreException(brlapi_handle_t*, int, brlapi_packetType_t, const void*, size_t) {}

enum class State { Connecting, Open, Finished };

// What the window's thread and the display thread share. The display thread owns the
// connection; the window's thread only leaves requests here and wakes it through the pipe.
struct Session {
  std::mutex lock;
  std::condition_variable changed;
  State state = State::Connecting;
  BrailleDisplayInfo info;
  bool stop = false;
  std::vector<std::uint8_t> cells;  // the row to show next
  bool cellsWaiting = false;
  int keys = -1;  // -1 no change, 0 leave them to the daemon, 1 take them
  int wakeRead = -1, wakeWrite = -1;
};

void wake(Session& session) {
  // The pipe exists until the thread finishes (under the lock); a full pipe is awake already.
  if (session.state != State::Finished) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(session.wakeWrite, &byte, 1);
  }
}

void finish(Session& session) {
  const std::lock_guard<std::mutex> guard(session.lock);
  close(session.wakeRead);
  close(session.wakeWrite);
  session.state = State::Finished;
  session.changed.notify_all();
}

void postCommand(brlapi_keyCode_t code) {
  switch (code & BRLAPI_KEY_CODE_MASK) {
    case BRLAPI_KEY_CMD_NOOP: return;
    case BRLAPI_KEY_CMD_LNUP:
    case BRLAPI_KEY_CMD_PRDIFLN:
    case BRLAPI_KEY_CMD_FWINLT: EventPostBrailleKey(BrailleKeyCommand, BrailleLineUp); return;
    case BRLAPI_KEY_CMD_LNDN:
    case BRLAPI_KEY_CMD_NXDIFLN:
    case BRLAPI_KEY_CMD_FWINRT: EventPostBrailleKey(BrailleKeyCommand, BrailleLineDown); return;
    case BRLAPI_KEY_CMD_TOP:
    case BRLAPI_KEY_CMD_TOP_LEFT:
    case BRLAPI_KEY_CMD_LNBEG: EventPostBrailleKey(BrailleKeyCommand, BrailleTop); return;
    case BRLAPI_KEY_CMD_BOT:
    case BRLAPI_KEY_CMD_BOT_LEFT:
    case BRLAPI_KEY_CMD_LNEND: EventPostBrailleKey(BrailleKeyCommand, BrailleBottom); return;
    default: break;
  }
  if ((code & BRLAPI_KEY_CMD_BLK_MASK) == BRLAPI_KEY_CMD_PASSDOTS) {
    const auto argument = static_cast<std::uint32_t>(code & BRLAPI_KEY_CMD_ARG_MASK);
    const std::uint32_t chord = (argument & 0xFF) | ((argument & BRLAPI_DOTC) ? BrailleChordSpace : 0);
    EventPostBrailleKey(BrailleKeyChord, chord);
    return;
  }
  EventPostBrailleKey(BrailleKeyOther, 0);
}

int virtualKeyOf(brlapi_keyCode_t symbol) {
  switch (symbol) {
    case BRLAPI_KEY_SYM_BACKSPACE: return KeyBackspace;
    case BRLAPI_KEY_SYM_TAB: return KeyTab;
    case BRLAPI_KEY_SYM_LINEFEED: return KeyReturn;
    case BRLAPI_KEY_SYM_ESCAPE: return KeyEscape;
    case BRLAPI_KEY_SYM_HOME: return KeyHome;
    case BRLAPI_KEY_SYM_LEFT: return KeyLeft;
    case BRLAPI_KEY_SYM_UP: return KeyUp;
    case BRLAPI_KEY_SYM_RIGHT: return KeyRight;
    case BRLAPI_KEY_SYM_DOWN: return KeyDown;
    case BRLAPI_KEY_SYM_PAGE_UP: return KeyPageUp;
    case BRLAPI_KEY_SYM_PAGE_DOWN: return KeyPageDown;
    case BRLAPI_KEY_SYM_END: return KeyEnd;
    case BRLAPI_KEY_SYM_INSERT: return KeyInsert;
    case BRLAPI_KEY_SYM_DELETE: return KeyDelete;
    default: break;
  }
  if (symbol >= BRLAPI_KEY_SYM_FUNCTION && symbol < BRLAPI_KEY_SYM_FUNCTION + 12) {
    return KeyF1 + static_cast<int>(symbol - BRLAPI_KEY_SYM_FUNCTION);
  }
  return KeyNone;
}

// Keys the daemon translated itself: characters (Latin-1 and Unicode key symbols, which for
// the characters of Windows-1252 above 127 are Latin-1 as well) and the named keys.
void postSymbol(brlapi_keyCode_t code) {
  brlapi_keyCode_t symbol = code & BRLAPI_KEY_CODE_MASK;
  if (symbol & BRLAPI_KEY_SYM_UNICODE) symbol &= BRLAPI_KEY_SYM_UNICODE - 1;
  const std::uint32_t control = (code & BRLAPI_KEY_FLG_CONTROL) ? BrailleKeyWithControl : 0;
  if ((symbol >= 0x20 && symbol < 0x7F) || (symbol >= 0xA0 && symbol <= 0xFF)) {
    EventPostBrailleKey(BrailleKeyCharacter, static_cast<std::uint32_t>(symbol) | control);
  } else if (const int key = virtualKeyOf(symbol); key != KeyNone) {
    EventPostBrailleKey(BrailleKeyKey, static_cast<std::uint32_t>(key));
  } else {
    EventPostBrailleKey(BrailleKeyOther, 0);
  }
}

void postKey(brlapi_keyCode_t code) {
  if ((code & BRLAPI_KEY_TYPE_MASK) == BRLAPI_KEY_TYPE_CMD) {
    postCommand(code);
  } else {
    postSymbol(code);
  }
}

std::string parameterText(brlapi_handle_t* handle, brlapi_param_t parameter) {
  char text[NameLength] = {};
  const ssize_t length = api.brlapi__getParameter(handle, parameter, 0, BRLAPI_PARAMF_LOCAL, text, sizeof text - 1);
  return length > 0 ? std::string(text, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1))
                    : std::string();
}

// Connects and takes the display: the window's path among the daemon's terminals, or the
// process's own terminal when there is no window. Answers the connection's socket, -1 when
// there is none.
int connect(brlapi_handle_t* handle, std::uint64_t windowId, BrailleDisplayInfo& info) {
  const int connection = api.brlapi__openConnection(handle, nullptr, nullptr);
  if (connection < 0) return -1;
  api.brlapi__setExceptionHandler(handle, ignoreException);
  char driver[NameLength] = {};
  unsigned int columns = 0, rows = 0;
  const int tty = windowId != 0 ? static_cast<int>(windowId) : BRLAPI_TTY_DEFAULT;
  if (api.brlapi__getDriverName(handle, driver, sizeof driver) < 0 ||
      api.brlapi__getDisplaySize(handle, &columns, &rows) < 0 || api.brlapi__enterTtyMode(handle, tty, nullptr) < 0) {
    api.brlapi__closeConnection(handle);
    return -1;
  }
  // Chords as their dots rather than as the characters of the daemon's text table.
  const brlapi_param_retainDots_t retain = 1;
  api.brlapi__setParameter(handle, BRLAPI_PARAM_RETAIN_DOTS, 0, BRLAPI_PARAMF_LOCAL, &retain, sizeof retain);
  driver[sizeof driver - 1] = 0;
  info.driver = driver;
  info.cells = static_cast<int>(columns * rows);
  info.firmware = parameterText(handle, BRLAPI_PARAM_DRIVER_VERSION);
  return connection;
}

// Serves one connection until it is asked to stop or the daemon goes away.
void serve(brlapi_handle_t* handle, int connection, Session& session, std::size_t cellCount) {
  for (;;) {
    pollfd watched[2] = {{connection, POLLIN, 0}, {session.wakeRead, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
    if (watched[1].revents & POLLIN) {
      char drained[64];
      while (read(session.wakeRead, drained, sizeof drained) > 0) {
      }
    }
    std::vector<std::uint8_t> cells;
    bool writeCells = false;
    int keys = -1;
    {
      const std::lock_guard<std::mutex> guard(session.lock);
      if (session.stop) return;
      writeCells = session.cellsWaiting;
      cells.swap(session.cells);
      session.cellsWaiting = false;
      keys = session.keys;
      session.keys = -1;
    }
    if (keys == 1) api.brlapi__acceptKeys(handle, brlapi_rangeType_all, nullptr, 0);
    if (keys == 0) api.brlapi__ignoreKeys(handle, brlapi_rangeType_all, nullptr, 0);
    if (writeCells) {
      cells.resize(cellCount, 0);
      if (api.brlapi__writeDots(handle, cells.data()) < 0) return;
    }
    // Keys may also have arrived while the requests above waited for their answers.
    brlapi_keyCode_t code = 0;
    int got = 0;
    while ((got = api.brlapi__readKey(handle, 0, &code)) > 0) postKey(code);
    if (got < 0 || (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))) return;
  }
}

void run(std::shared_ptr<Session> session, std::uint64_t windowId) {
  // A daemon that went away must not end the program through a signal on the next write.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  std::vector<unsigned char> handleMemory(api.brlapi_getHandleSize());
  auto* handle = reinterpret_cast<brlapi_handle_t*>(handleMemory.data());
  BrailleDisplayInfo info;
  const int connection = connect(handle, windowId, info);
  if (connection < 0) {
    finish(*session);
    return;
  }
  {
    const std::lock_guard<std::mutex> guard(session->lock);
    session->info = info;
    session->state = State::Open;
    session->changed.notify_all();
  }
  serve(handle, connection, *session, static_cast<std::size_t>(info.cells));
  api.brlapi__closeConnection(handle);
  finish(*session);
}

// --- The daemon's display -------------------------------------------------------------------

std::shared_ptr<Session> current;

bool brlapiOpen(std::uint64_t windowId, BrailleDisplayInfo& info) {
  if (!loadLibrary()) return false;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto session = std::make_shared<Session>();
  session->wakeRead = pipeEnds[0];
  session->wakeWrite = pipeEnds[1];
  std::thread(run, session, windowId).detach();
  std::unique_lock<std::mutex> guard(session->lock);
  // A daemon that accepts the connection and then says nothing must not hold the window.
  session->changed.wait_for(guard, std::chrono::milliseconds(BrailleDisplayOpenTimeoutMs),
                            [&] { return session->state != State::Connecting; });
  if (session->state != State::Open) {
    session->stop = true;
    wake(*session);
    return false;
  }
  info = session->info;
  current = session;
  return true;
}

void brlapiWrite(const std::uint8_t* cells, std::size_t count) {
  if (!current) return;
  const std::lock_guard<std::mutex> guard(current->lock);
  current->cells.assign(cells, cells + count);
  current->cellsWaiting = true;
  wake(*current);
}

void brlapiKeys(bool on) {
  if (!current) return;
  const std::lock_guard<std::mutex> guard(current->lock);
  current->keys = on ? 1 : 0;
  wake(*current);
}

bool brlapiConnected() {
  if (!current) return false;
  const std::lock_guard<std::mutex> guard(current->lock);
  return current->state == State::Open;
}

void brlapiClose() {
  if (!current) return;
  std::unique_lock<std::mutex> guard(current->lock);
  current->stop = true;
  wake(*current);
  // A thread held up in the library is left to finish on its own.
  current->changed.wait_for(guard, CloseWait, [&] { return current->state == State::Finished; });
  guard.unlock();
  current.reset();
}

// --- The quiet display ----------------------------------------------------------------------

bool noneOpen(std::uint64_t, BrailleDisplayInfo&) { return false; }
void noneWrite(const std::uint8_t*, std::size_t) {}
void noneKeys(bool) {}
bool noneConnected() { return false; }
void noneClose() {}

struct Driver {
  bool (*open)(std::uint64_t windowId, BrailleDisplayInfo& info);
  void (*write)(const std::uint8_t* cells, std::size_t count);
  void (*keys)(bool on);
  bool (*connected)();
  void (*close)();
};

const Driver brlapiDriver{brlapiOpen, brlapiWrite, brlapiKeys, brlapiConnected, brlapiClose};
const Driver noneDriver{noneOpen, noneWrite, noneKeys, noneConnected, noneClose};

// Chosen at each open; the driver that opened the display serves it until it is closed.
const Driver* opened = &noneDriver;

const Driver& chosenDriver() {
  const char* choice = std::getenv("TECORA_BRAILLE");
  return choice != nullptr && std::string_view(choice) == "none" ? noneDriver : brlapiDriver;
}

}  // namespace

bool BrailleDisplayOpen(std::uint64_t windowId, BrailleDisplayInfo& info) {
  const Driver& chosen = chosenDriver();
  if (!chosen.open(windowId, info)) return false;
  opened = &chosen;
  return true;
}

void BrailleDisplayWrite(const std::uint8_t* cells, std::size_t count) { opened->write(cells, count); }
void BrailleDisplayKeys(bool on) { opened->keys(on); }
bool BrailleDisplayConnected() { return opened->connected(); }

void BrailleDisplayClose() {
  opened->close();
  opened = &noneDriver;
}
