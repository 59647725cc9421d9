#pragma once
// IPv4 TCP client sockets: name lookup, connect, receive and send; readiness is waited for
// through platform/events. A socket is a descriptor (0 or more); -1 stands for none or failure.
// Addresses are IPv4 addresses in host byte order (127.0.0.1 is 0x7F000001); 0 is no address.

#include <cstdint>
#include <string_view>

// Makes the process safe for sockets: a peer that has gone away turns a write into an error,
// never into a signal that ends the program. True when the service is ready.
bool SocketServiceStart();
void SocketServiceStop();

int SocketOpenTcp();  // a new IPv4 stream socket, or -1
bool SocketBindAny(int socket);  // any local address, port chosen by the system
// A dotted-quad address ("192.168.0.1"); 0 when the text is not one.
std::uint32_t SocketParseDotted(std::string_view text);
// The first IPv4 address the system's resolver gives for the name; 0 when none.
std::uint32_t SocketLookupName(std::string_view name);

enum class ConnectState { Connected, Pending, Failed };
// Starts connecting a socket made non-blocking; Pending means: wait until it is writable,
// then ask SocketConnectFinished.
ConnectState SocketConnectStart(int socket, std::uint32_t address, std::uint16_t port);
bool SocketConnectFinished(int socket);  // the pending connection succeeded

bool SocketSetBlocking(int socket, bool blocking);
// One receive of up to size bytes: the count, 0 when the peer closed, -1 on failure.
int SocketReceive(int socket, char* buffer, int size);
// Sends all the bytes (a blocking socket); the count sent, -1 when nothing could be sent.
int SocketSend(int socket, const char* bytes, int count);
void SocketClose(int socket);
