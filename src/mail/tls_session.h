#pragma once
// The one TLS session of the channel: the client handshake on a connected socket (for implicit
// TLS and for STARTTLS), reads and writes through it, and its end. The server must present a
// certificate chain that the system trusts (OpenSSL's default paths, so SSL_CERT_FILE and
// SSL_CERT_DIR apply) issued for the host name or address the user gave.

#include <string_view>

// Runs the handshake on the socket; true when it finished and the server was verified. From
// then on the channel's reads and writes of this socket go through the session.
bool TlsStart(int socket, std::string_view host);
// Ends the session and forgets the context; the next TlsStart makes a new one.
void TlsShutdown();
// The socket the active session wraps, or -1.
int TlsSocket();
// Decrypted bytes are waiting in the active session.
bool TlsPending();
// The active session has reported its end (the peer's goodbye or a failure): there is nothing
// more to wait for, the next read answers at once.
bool TlsEnded();
// After its socket became readable: whether the session now has bytes for the reader (or a
// close or failure to report). Records that carry no data, such as session tickets, are taken
// in without blocking and answer false.
bool TlsHasData();
// Reads into the buffer: the count; -1 after a close, a failure or a peer that stays silent in
// the middle of a record; other library errors are written as "Erro SSL: " and the class.
int TlsRead(char* buffer, int size);
// Writes all the bytes: the count, or -1.
int TlsWrite(const char* bytes, int count);
