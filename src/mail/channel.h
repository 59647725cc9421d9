#pragma once
// The network channel of the mail protocols: a blocking IPv4 TCP connection, optionally
// wrapped in TLS (mail/tls_session.h), sending whole lines and reading reply lines. Every wait
// for the peer goes through the console's message pump, so the window stays alive and a reply
// is taken the moment it arrives. One thread; one TLS connection at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Starts the sockets service at program start; false when it cannot start (the program ends).
bool NetStartup();
// Stops the service at the end of the program: ends any TLS session, unloads the TLS library.
void NetCleanup();

// IPv4 address of the host in host byte order, 0 when it cannot be resolved. A text that
// begins with a digit is only ever parsed as a dotted address, never looked up.
std::uint32_t ResolveHost(std::string_view host);
// A connected socket, or -1 (no message). Sets NetWaitMicros from "TIMEOUT_REDE".
int NetConnect(std::string_view host, std::uint16_t port);
// NetConnect followed by a verified TLS handshake for the host; -1 when either fails.
int NetConnectTls(std::string_view host, std::uint16_t port);
// Closes the socket (when 0 or more); closing the TLS socket ends the TLS session.
void NetClose(int socket);
// Decrypted bytes are waiting, or the socket became readable within NetWaitMicros; the
// window's messages are handled in any case.
bool NetReadable(int socket);
// Send the bytes (NetSendLine: the text and CR LF) in one call; true when all of them went out.
bool NetSendRaw(int socket, std::string_view text);
bool NetSendLine(int socket, std::string_view text);

// Why the last connection or wait for the peer failed (None: it did not, or timed out).
enum class NetFailure { None, Connection, Tls, Cut };
NetFailure NetLastFailure();

// What a wait for the peer (a connection, a reply) tells the wait slot: it has lasted longer
// than about a second (once per wait), or keys are queued (the slot takes them).
enum class NetWaitNews { Slow, Keys };
// Answers true to cut the wait short: it then fails at once, as a time-out would, and
// NetLastFailure says Cut. nullptr (the default): waits end only by the peer or their limit.
using NetWaitSlot = bool (*)(NetWaitNews news);
void NetSetWaitSlot(NetWaitSlot slot);

// The wait of one readiness test in microseconds: 20000, or the whole number of "TIMEOUT_REDE"
// in section "TECORA"; set at each NetConnect.
int NetWaitMicros();

// Receive and send through the TLS session when the socket is the TLS socket, else directly;
// the count, 0 when the peer closed, below 0 on failure.
int ChannelReceive(int socket, char* buffer, int size);
int ChannelSend(int socket, const char* bytes, int count);

// The receiving side of one open connection: bytes received and not yet handed out. A reader
// that met a reply line over ReplyLineLimit is broken: it hands out nothing more, so the rest of
// that line is never read as a reply.
constexpr int LineReaderCapacity = 4096;
struct LineReader {
  int socket = -1;
  char buffer[LineReaderCapacity];
  int position = LineReaderCapacity;  // next byte to hand out; a new reader refills first
  int fill = 0;                       // valid bytes in the buffer
  bool broken = false;
};

// The longest reply line a conversation takes, without its line end. RFC 5321 allows 512
// characters for an SMTP reply and RFC 1939 512 for a POP3 status line; this is generous so a
// chatty server still works. A longer one ends the conversation as a protocol error, so a reply
// never holds more than this in memory. The lines of a message (a POP3 retrieval or listing)
// are not replies: they are read in pieces of at most MessagePieceLimit (NetReadLinePiece), any
// length, and never held whole.
constexpr std::size_t ReplyLineLimit = 64 * 1024;
constexpr std::size_t MessagePieceLimit = 64 * 1024;

LineReader* LineReaderCreate(int socket);
void LineReaderFree(LineReader* reader);
// Bytes are buffered, or NetReadable says the socket has some.
bool LineReaderHasData(LineReader& reader);
// The count of bytes received and not yet handed out. A connection upgraded to TLS keeps its
// reader, so bytes buffered at the handshake arrived unprotected: its protocol refuses them.
int LineReaderBuffered(const LineReader& reader);
// Reads one line without its LF and one CR before it, taking its bytes as they arrive. The
// whole line has the time of budget x 10 empty waits, each a readiness test (NetWaitMicros)
// and a 100 ms pause, counted from its start (budget 0: no limit); past it the read is a
// time-out: false with an empty line. A connection that closes ends the line read so far, or
// gives false when nothing was read. A line over ReplyLineLimit is a protocol error: false with
// an empty line, and the reader is broken. The mail protocols pass a budget of 10 (about 12 s).
bool NetReadLine(LineReader& reader, std::string& line, int budget);
// Reads the next piece of a line of any length (piece cleared first): at most limit bytes (2 or
// more), with the time and the ends of NetReadLine. lineEnded tells whether the line's end came
// with this piece, its LF and one CR before it left out; a CR is never the last byte of a piece
// whose line goes on. False on a time-out or when the connection ended before any byte.
bool NetReadLinePiece(LineReader& reader, std::string& piece, std::size_t limit, bool& lineEnded,
                      int budget);

// One protocol conversation: a connection and the reader of its lines.
struct NetConversation {
  int socket = -1;
  LineReader* reader = nullptr;
};
// Takes over a socket from NetConnect or NetConnectTls; false, with nothing kept, for a failed one.
bool NetConversationStart(NetConversation& conversation, int socket);
// One line (cleared first) as NetReadLine reads it; false when nothing is open.
bool NetConversationReadLine(NetConversation& conversation, std::string& line, int budget);
// One piece of a message line of any length (MessagePieceLimit) as NetReadLinePiece reads it;
// false when nothing is open.
bool NetConversationReadPiece(NetConversation& conversation, std::string& piece, bool& lineEnded,
                              int budget);
// Frees the reader and closes the connection; nothing happens when none is open.
void NetConversationEnd(NetConversation& conversation);
