#include "mail/tls_session.h"

#include <chrono>
#include <string>

#include "console/keyboard.h"
#include "console/window.h"
#include "mail/tls_library.h"
#include "platform/socket.h"

namespace {

using Clock = std::chrono::steady_clock;

SslContext* context = nullptr;
SslSession* session = nullptr;
int tlsSocket = -1;
bool active = false;
bool ended = false;

// The session runs on a non-blocking socket so that no library call can block the window: a
// call that needs the peer answers "wants to read/write", and the pause before the retry ends
// as soon as the socket is ready. A peer that stays silent for this many pauses is given up.
constexpr auto Pause = std::chrono::milliseconds(100);
constexpr int SilentPauses = 100;

// Waits up to 100 ms for the socket to be ready, the window's messages handled meanwhile;
// false when it did not become ready.
bool pause(int socket, bool forWriting) { return ConsoleWaitReady(socket, forWriting, Clock::now() + Pause); }

bool isDottedAddress(std::string_view host) { return SocketParseDotted(host) != 0; }

void tlsInit() {
  if (context) return;
  SslLibraryInit();
  SslLoadErrorStrings();
  const SslMethod* method = SslTlsMethod();
  if (method) context = SslCtxNew(method);
  if (!context && (method = SslSslv23Method())) context = SslCtxNew(method);
  if (context) {
    SslCtxSetVerify(context, SslVerifyPeer);
    SslCtxSetDefaultVerifyPaths(context);
  }
}

void freeSession() {
  if (!session) return;
  SslFree(session);
  session = nullptr;
}

// The handshake, retried while the library waits for the peer.
bool handshake(int socket) {
  int silent = 0;
  for (;;) {
    const int result = SslConnect(session);
    if (result > 0) return SslGetVerifyResult(session) == SslVerifyOk;
    const int error = SslGetError(session, result);
    if (error != SslErrorWantRead && error != SslErrorWantWrite) return false;
    if (!pause(socket, error == SslErrorWantWrite) && ++silent > SilentPauses) return false;
  }
}

}  // namespace

bool TlsStart(int socket, std::string_view host) {
  tlsInit();
  if (!context) return false;
  freeSession();
  active = false;
  tlsSocket = -1;
  session = SslNew(context);
  std::string hostName(host);
  bool ready = session && SslSetFd(session, socket) == 1;
  // Server name indication carries names only; the certificate must match the name or address.
  if (ready && !isDottedAddress(host))
    ready = SslCtrl(session, SslCtrlSetTlsextHostname, SslTlsextNametypeHostName, hostName.data()) == 1;
  ready = ready && SslSet1Host(session, hostName.c_str()) == 1;
  ready = ready && SocketSetBlocking(socket, false) && handshake(socket);
  if (!ready) {
    freeSession();
    SocketSetBlocking(socket, true);
    return false;
  }
  tlsSocket = socket;
  active = true;
  ended = false;
  return true;
}

void TlsShutdown() {
  if (context) SslCtxFree(context);
  context = nullptr;
  if (session) SslShutdown(session);
  freeSession();
  tlsSocket = -1;
  active = false;
  ended = false;
}

int TlsSocket() { return active ? tlsSocket : -1; }

bool TlsPending() { return active && SslPending(session) > 0; }

bool TlsEnded() { return active && ended; }

bool TlsHasData() {
  if (!active) return false;
  char byte = 0;
  const int result = SslPeek(session, &byte, 1);
  if (result > 0) return true;
  const int error = SslGetError(session, result);
  return error != SslErrorWantRead && error != SslErrorWantWrite;
}

int TlsRead(char* buffer, int size) {
  if (ended) return -1;  // reported once already
  int silent = 0;
  for (;;) {
    const int result = SslRead(session, buffer, size);
    const int error = SslGetError(session, result);
    switch (error) {
      case SslErrorNone:
        return result;
      case SslErrorWantRead:
        if (!pause(tlsSocket, false) && ++silent > SilentPauses) {
          ended = true;
          return -1;
        }
        continue;
      case SslErrorWantWrite:
        pause(tlsSocket, true);
        return result;
      case SslErrorSyscall:
      case SslErrorZeroReturn:
        ended = true;
        return -1;
      default:
        ended = true;
        ConsoleWriteLn("Erro SSL: " + std::to_string(error));
        return -1;
    }
  }
}

int TlsWrite(const char* bytes, int count) {
  int silent = 0;
  for (;;) {
    const int result = SslWrite(session, bytes, count);
    const int error = SslGetError(session, result);
    if (error == SslErrorNone) return result;
    if (error == SslErrorWantWrite) {
      if (!pause(tlsSocket, true) && ++silent > SilentPauses) return -1;
      continue;
    }
    if (error == SslErrorWantRead) {
      pause(tlsSocket, false);
      return result;
    }
    return -1;
  }
}
