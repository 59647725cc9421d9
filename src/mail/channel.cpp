#include "mail/channel.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <chrono>
#include <cstring>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "mail/tls_library.h"
#include "mail/tls_session.h"
#include "platform/socket.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultWaitMicros = 20000;
// A line is given the time of budget x 10 empty waits, each a readiness test and a pause of
// this long; its bytes are taken the moment they arrive.
constexpr auto EmptyWaitPause = std::chrono::milliseconds(100);
// A connection attempt that neither succeeds nor fails (a silent firewall) is given up after
// this long; the window stays alive meanwhile.
constexpr auto ConnectLimit = std::chrono::seconds(30);

// A wait that lasts longer than this is told to the wait slot, so the user hears what it is for.
constexpr auto SlowWait = std::chrono::seconds(1);

int waitMicros = DefaultWaitMicros;
bool started = false;
NetFailure lastFailure = NetFailure::None;
NetWaitSlot waitSlot = nullptr;

// "TIMEOUT_REDE" counts only when it is a whole number; anything else keeps the default.
int configuredWaitMicros() {
  const std::optional<int> value = SuiteIniReadNumber("TECORA", "TIMEOUT_REDE");
  return value && *value >= 0 ? *value : DefaultWaitMicros;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Waits, keeping the window alive, until the socket is ready or the deadline passes; the wait
// slot hears a long wait and the keys typed meanwhile, and may cut it.
bool waitFor(int socket, bool forWriting, Clock::time_point deadline) {
  lastFailure = NetFailure::None;
  if (waitSlot == nullptr) return ConsoleWaitReady(socket, forWriting, deadline);
  Clock::time_point notice = Clock::now() + SlowWait;
  for (;;) {
    const bool noticeFirst = notice < deadline;
    NetWaitNews news = NetWaitNews::Keys;
    switch (ConsoleWaitReadyOrKey(socket, forWriting, noticeFirst ? notice : deadline)) {
      case WaitEnd::Ready: return true;
      case WaitEnd::Key: break;
      case WaitEnd::Deadline:
        if (!noticeFirst) return false;
        notice = Clock::time_point::max();
        news = NetWaitNews::Slow;
        break;
    }
    if (waitSlot(news)) {
      lastFailure = NetFailure::Cut;
      return false;
    }
  }
}

// Connects without freezing the window: the attempt runs non-blocking while messages are
// handled, and the socket is blocking again afterwards.
bool connectSocket(int socket, std::uint32_t address, std::uint16_t port) {
  if (!SocketSetBlocking(socket, false)) return false;
  ConnectState state = SocketConnectStart(socket, address, port);
  if (state == ConnectState::Pending) {
    const bool answered = waitFor(socket, true, Clock::now() + ConnectLimit);
    state = answered && SocketConnectFinished(socket) ? ConnectState::Connected : ConnectState::Failed;
  }
  return state == ConnectState::Connected && SocketSetBlocking(socket, true);
}

// Waits, keeping the window alive, until the socket has bytes for the reader or the deadline
// passes. Encrypted bytes are not yet a line's bytes: a record may carry none (a session
// ticket), or arrive in pieces, so a TLS socket has data once the session has some.
bool dataBy(int socket, Clock::time_point deadline) {
  const bool tls = socket == TlsSocket();
  if (TlsPending() || (tls && TlsEnded())) {
    ConsolePumpMessages();
    return true;
  }
  for (;;) {
    if (!waitFor(socket, false, deadline)) return false;
    if (!tls || TlsHasData()) return true;
  }
}

bool bufferHolds(const LineReader& reader) { return reader.position < reader.fill; }

// One receive into the emptied buffer; false when the connection closed or failed.
bool refill(LineReader& reader) {
  const int got = ChannelReceive(reader.socket, reader.buffer, LineReaderCapacity);
  reader.position = 0;
  reader.fill = std::max(got, 0);
  return got > 0;
}

}  // namespace

bool NetStartup() {
  assert(!started && "the sockets service starts once");
  started = SocketServiceStart();
  return started;
}

void NetCleanup() {
  started = false;
  TlsShutdown();
  TlsLibraryUnload();
  SocketServiceStop();
}

std::uint32_t ResolveHost(std::string_view host) {
  if (host.empty()) return 0;
  if (isDigit(host.front())) return SocketParseDotted(host);
  return SocketLookupName(host);
}

int NetConnect(std::string_view host, std::uint16_t port) {
  assert(started && "NetStartup comes first");
  lastFailure = NetFailure::None;
  const int socket = SocketOpenTcp();
  if (socket < 0) {
    lastFailure = NetFailure::Connection;
    return -1;
  }
  const std::uint32_t address = SocketBindAny(socket) ? ResolveHost(host) : 0;
  if (address == 0 || !connectSocket(socket, address, port)) {
    if (lastFailure != NetFailure::Cut) lastFailure = NetFailure::Connection;
    SocketClose(socket);
    return -1;
  }
  waitMicros = configuredWaitMicros();
  return socket;
}

int NetConnectTls(std::string_view host, std::uint16_t port) {
  const int socket = NetConnect(host, port);
  if (socket < 0) return -1;
  if (TlsStart(socket, host)) return socket;
  lastFailure = NetFailure::Tls;
  SocketClose(socket);
  TlsShutdown();
  return -1;
}

void NetClose(int socket) {
  if (socket < 0) return;
  // The session says goodbye before its socket goes away.
  if (socket == TlsSocket()) TlsShutdown();
  SocketClose(socket);
}

bool NetReadable(int socket) { return dataBy(socket, Clock::now() + std::chrono::microseconds(waitMicros)); }

bool NetSendRaw(int socket, std::string_view text) {
  // A send that stopped part way would leave a gap in what the server receives.
  const int count = static_cast<int>(text.size());
  return count > 0 && ChannelSend(socket, text.data(), count) == count;
}

bool NetSendLine(int socket, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  return NetSendRaw(socket, line);
}

NetFailure NetLastFailure() { return lastFailure; }

void NetSetWaitSlot(NetWaitSlot slot) { waitSlot = slot; }

int NetWaitMicros() { return waitMicros; }

int ChannelReceive(int socket, char* buffer, int size) {
  if (socket >= 0 && socket == TlsSocket()) return TlsRead(buffer, size);
  return SocketReceive(socket, buffer, size);
}

int ChannelSend(int socket, const char* bytes, int count) {
  if (socket >= 0 && socket == TlsSocket()) return TlsWrite(bytes, count);
  return SocketSend(socket, bytes, count);
}

LineReader* LineReaderCreate(int socket) {
  auto* reader = new LineReader;
  reader->socket = socket;
  return reader;
}

void LineReaderFree(LineReader* reader) { delete reader; }

bool LineReaderHasData(LineReader& reader) { return bufferHolds(reader) || NetReadable(reader.socket); }

int LineReaderBuffered(const LineReader& reader) { return std::max(0, reader.fill - reader.position); }

bool NetReadLinePiece(LineReader& reader, std::string& piece, std::size_t limit, bool& lineEnded,
                      int budget) {
  assert(limit >= 2 && "a piece holds a byte and the CR that may follow it");
  piece.clear();
  lineEnded = false;
  if (reader.broken) return false;
  // The limit bounds the whole piece, not the gaps between its bytes.
  const auto emptyWait = EmptyWaitPause + std::chrono::microseconds(waitMicros);
  const Clock::time_point deadline =
      budget == 0 ? Clock::time_point::max() : Clock::now() + static_cast<long>(budget) * 10 * emptyWait;
  while (!lineEnded && piece.size() < limit) {
    if (!bufferHolds(reader)) {
      if (!dataBy(reader.socket, deadline)) {
        piece.clear();
        return false;
      }
      if (!refill(reader)) {
        lineEnded = true;  // the connection closed: what was read is the line
        return !piece.empty();
      }
    }
    const char* from = reader.buffer + reader.position;
    const std::size_t room = std::min<std::size_t>(limit - piece.size(), reader.fill - reader.position);
    const auto* end = static_cast<const char*>(std::memchr(from, '\n', room));
    lineEnded = end != nullptr;
    const std::size_t taken = lineEnded ? static_cast<std::size_t>(end - from) : room;
    piece.append(from, taken);
    reader.position += static_cast<int>(taken + (lineEnded ? 1 : 0));
  }
  if (lineEnded && !piece.empty() && piece.back() == '\r') piece.pop_back();
  // A CR that fills a piece may be the line end's: it starts the next piece instead.
  if (!lineEnded && piece.back() == '\r') {
    piece.pop_back();
    --reader.position;
  }
  return true;
}

bool NetReadLine(LineReader& reader, std::string& line, int budget) {
  bool lineEnded = false;
  // One byte over the limit tells a line that is too long from one that is just at it.
  if (!NetReadLinePiece(reader, line, ReplyLineLimit + 2, lineEnded, budget)) return false;
  if (lineEnded && line.size() <= ReplyLineLimit) return true;
  reader.broken = true;
  line.clear();
  return false;
}

bool NetConversationStart(NetConversation& conversation, int socket) {
  NetConversationEnd(conversation);
  if (socket < 0) return false;
  conversation.socket = socket;
  conversation.reader = LineReaderCreate(socket);
  return true;
}

bool NetConversationReadLine(NetConversation& conversation, std::string& line, int budget) {
  line.clear();
  return conversation.reader != nullptr && NetReadLine(*conversation.reader, line, budget);
}

bool NetConversationReadPiece(NetConversation& conversation, std::string& piece, bool& lineEnded,
                              int budget) {
  piece.clear();
  lineEnded = false;
  return conversation.reader != nullptr &&
         NetReadLinePiece(*conversation.reader, piece, MessagePieceLimit, lineEnded, budget);
}

void NetConversationEnd(NetConversation& conversation) {
  if (conversation.reader != nullptr) LineReaderFree(conversation.reader);
  conversation.reader = nullptr;
  if (conversation.socket >= 0) NetClose(conversation.socket);
  conversation.socket = -1;
}
