#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

sockaddr_in endpoint(std::uint32_t address, std::uint16_t port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(address);
  return peer;
}

}  // namespace

bool SocketServiceStart() {
  // TLS writes go through the library's own send, which cannot be told to suppress SIGPIPE.
  return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

void SocketServiceStop() {}

int SocketOpenTcp() {
  const int made = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  // Every send is a whole command or a large block: a short one (the "." that ends a message)
  // must not wait behind the acknowledgement of the block before it.
  const int on = 1;
  if (made >= 0) setsockopt(made, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return made;
}

bool SocketBindAny(int socket) {
  const sockaddr_in local = endpoint(INADDR_ANY, 0);
  return bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

std::uint32_t SocketParseDotted(std::string_view text) {
  const std::string copy(text);
  in_addr parsed{};
  if (inet_pton(AF_INET, copy.c_str(), &parsed) != 1) return 0;
  return ntohl(parsed.s_addr);
}

std::uint32_t SocketLookupName(std::string_view name) {
  const std::string copy(name);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(copy.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
  const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const std::uint32_t address = ntohl(first->sin_addr.s_addr);
  freeaddrinfo(found);
  return address;
}

ConnectState SocketConnectStart(int socket, std::uint32_t address, std::uint16_t port) {
  const sockaddr_in peer = endpoint(address, port);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return ConnectState::Connected;
  return errno == EINPROGRESS || errno == EINTR ? ConnectState::Pending : ConnectState::Failed;
}

bool SocketConnectFinished(int socket) {
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool SocketSetBlocking(int socket, bool blocking) {
  const int flags = fcntl(socket, F_GETFL);
  if (flags < 0) return false;
  return fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

int SocketReceive(int socket, char* buffer, int size) {
  ssize_t got;
  do got = recv(socket, buffer, static_cast<std::size_t>(size), 0);
  while (got < 0 && errno == EINTR);
  return static_cast<int>(got);
}

int SocketSend(int socket, const char* bytes, int count) {
  int sent = 0;
  while (sent < count) {
    const ssize_t n = send(socket, bytes + sent, static_cast<std::size_t>(count - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<int>(n);
  }
  return sent > 0 ? sent : -1;
}

void SocketClose(int socket) { close(socket); }
