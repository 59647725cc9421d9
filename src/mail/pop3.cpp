#include "mail/pop3.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "mail/channel.h"
#include "mail/trace.h"
#include "platform/base64.h"
#include "platform/crash_point.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "store/message_dir.h"
#include "store/received_mail.h"

namespace {

constexpr int ReplyWaitBudget = 10;
constexpr int ScanWindow = 31;
constexpr std::string_view OwnMark = "X-Mailer: Folimo";
constexpr std::string_view DefaultProviderDomain = "gmail.com";

NetConversation session;
std::string statusLine;
PopRefusalHandler refusalHandler = nullptr;
PopCountHandler countHandler = nullptr;
// Kept from pass to pass: a pass reads only the received files that are new in the folder.
ReceivedIndex receivedIndex;

bool readLine(std::string& line) { return NetConversationReadLine(session, line, ReplyWaitBudget); }

// The lines of a listing or a retrieval come in pieces (any length, never held whole); a line
// starts where the last piece ended one.
struct PieceReader {
  std::string piece;
  bool lineStart = true, lineEnded = true;
};
bool readPiece(PieceReader& reader) {
  reader.lineStart = reader.lineEnded;
  return NetConversationReadPiece(session, reader.piece, reader.lineEnded, ReplyWaitBudget);
}
// The multi-line reply ends with a line that is exactly ".".
bool isEndOfListing(const PieceReader& reader) {
  return reader.lineStart && reader.lineEnded && reader.piece == ".";
}

std::string trim(std::string_view text) { return std::string(TrimBlanks(text)); }

// Reads the header lines of a TOP reply up to "."; false when the listing broke off. Only the
// first piece of a line is looked at: the mark and the subject are at its start, and a header
// line longer than a piece is skipped, not held.
bool readHeaders(bool& own, std::string& subject) {
  own = false;
  subject.clear();
  PieceReader reader;
  while (readPiece(reader)) {
    if (isEndOfListing(reader)) return true;
    if (!reader.lineStart) continue;
    if (reader.piece.starts_with(OwnMark)) own = true;
    if (reader.piece.starts_with("Subject:")) subject = PopDecodeSubject(reader.piece);
  }
  return false;
}

// Stores the retrieved message (after a positive RETR) in the message directory, unless the
// folder holds it already (a message fetched again after a crash or a failed DELE, or a second
// copy of one message). The server's added leading periods are removed, so the file holds the
// message as it was sent, and its final "." line; a retrieval that breaks off leaves no part of it. The message goes to
// its file piece by piece: a line of any length (base64 without line breaks) is never held whole.
ReceivedStore retrieve(ReceivedIndex& index, const std::string& stem) {
  IncomingMessage message;
  bool complete = false, written = ReceivedMailBegin(message, stem);
  PieceReader reader;
  while (!complete && readPiece(reader)) {
    complete = isEndOfListing(reader);
    std::string_view piece = reader.piece;
    if (!complete && reader.lineStart && piece.starts_with('.')) piece.remove_prefix(1);
    written = written && ReceivedMailAddPiece(message, piece, reader.lineStart, reader.lineEnded);
  }
  std::string name;
  return complete && written ? ReceivedMailStore(index, message, name) : ReceivedStore::Failed;
}

// A message of this pass that is in the folder and waits for its DELE.
struct Fetched {
  long number;
  bool stored;  // a new file; else the folder held it already
};

// How the reading of a window ended.
enum class WindowEnd { Stopped, NoneOwn, HeldOwn };

// Fetches the own messages numbered first to last into the folder; Stopped at the first
// failure or a waiting key.
WindowEnd scanWindow(long first, long last, std::vector<Fetched>& fetched) {
  bool heldOwn = false;
  for (long n = first; n <= last; ++n) {
    if (ConsoleKeyPressed()) return WindowEnd::Stopped;
    if (!PopCommand("TOP " + std::to_string(n) + " 0")) return WindowEnd::Stopped;
    bool own = false;
    std::string subject;
    if (!readHeaders(own, subject)) return WindowEnd::Stopped;
    if (!own) continue;
    heldOwn = true;
    if (!PopCommand("RETR " + std::to_string(n))) {
      if (statusLine.empty()) return WindowEnd::Stopped;  // the connection is gone, not just this message
      continue;
    }
    const ReceivedStore stored = retrieve(receivedIndex, ReceivedFileName(subject));
    if (stored == ReceivedStore::Failed) return WindowEnd::Stopped;
    CrashPoint("rec-stored");
    fetched.push_back({n, stored == ReceivedStore::Stored});
  }
  return heldOwn ? WindowEnd::HeldOwn : WindowEnd::NoneOwn;
}

// The folder is synced once for the messages fetched, and only then is each of them deleted on
// the server; a message left there (the sync or an earlier DELE failed) is found held by a
// later pass. False when a message could not be deleted.
bool deleteFetched(const std::vector<Fetched>& fetched, const std::function<void()>& messageStored) {
  if (fetched.empty()) return true;
  if (!ReceivedMailSync()) return false;
  for (const Fetched& message : fetched) {
    if (!PopCommand("DELE " + std::to_string(message.number))) return false;
    if (message.stored) messageStored();
  }
  return true;
}

}  // namespace

std::string ProviderDomain() {
  // A missing key gives the built-in provider; a key written empty switches the rule off.
  if (!IniHasKey(SuiteIniPath(), "FOLIMO", "DOMINIORECENT")) {
    return std::string(DefaultProviderDomain);
  }
  return SuiteIniRead("FOLIMO", "DOMINIORECENT");
}

bool PopCommand(std::string_view command) {
  bool password = command.starts_with("PASS ");
  std::string_view shown = password ? std::string_view("PASS ") : command;
  if (!command.empty()) {
    NetSendLine(session.socket, command);
    TraceCommand(shown);
  }
  readLine(statusLine);
  TraceReply(statusLine);
  if (statusLine.starts_with('+')) return true;
  if (refusalHandler != nullptr) refusalHandler(shown, statusLine);
  return false;
}

void PopSetRefusalHandler(PopRefusalHandler handler) { refusalHandler = handler; }

void PopSetCountHandler(PopCountHandler handler) { countHandler = handler; }

bool PopConnect(const Account& settings) {
  const auto port = static_cast<std::uint16_t>(settings.popPort);
  if (!NetConversationStart(session, settings.popTls ? NetConnectTls(settings.popHost, port)
                                                     : NetConnect(settings.popHost, port))) {
    return false;
  }
  return PopCommand("");
}

bool PopLogin(const Account& settings) {
  std::string user = settings.login;
  std::string domain = ProviderDomain();
  if (!domain.empty() && settings.popHost.find(domain) != std::string::npos) {
    user = "recent:" + user;
  }
  return PopCommand("USER " + user) && PopCommand("PASS " + settings.password);
}

void PopQuit() {
  CrashPoint("pop-quit");
  PopCommand("QUIT");
  NetConversationEnd(session);
}

void PopHangUp() { NetConversationEnd(session); }

std::string PopDecodeSubject(std::string_view header) {
  std::string subject = trim(header.substr(8));
  if (subject.starts_with("=?")) {
    subject.erase(0, 2);
    for (int part = 0; part < 2; ++part) {
      std::size_t mark = subject.find('?');
      subject.erase(0, mark == std::string::npos ? subject.size() : mark + 1);
    }
    std::size_t end = subject.find("?=");
    if (end != std::string::npos) subject.resize(end);
  }
  return Base64DecodeWord(subject);
}

long PopMessageCount(std::string_view status) {
  std::string text = std::string(status) + " 0 0 ";
  std::size_t digit = text.find_first_of("0123456789");
  long count = 0;
  for (std::size_t i = digit; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (count < 1000000000) count = count * 10 + (text[i] - '0');
  }
  return count;
}

std::string ReceivedFileName(std::string_view subject) {
  std::string name(subject.substr(std::min<std::size_t>(10, subject.size())));
  for (char& c : name) {
    if (c == '/') c = '-';
    if (c == ':') c = '.';
  }
  return SafeFileStem(name);
}

void ScanMailbox(const std::function<void()>& messageStored) {
  if (!PopCommand("STAT")) return;
  const long count = PopMessageCount(statusLine);
  if (countHandler != nullptr) countHandler(count);
  ReceivedIndexNewPass(receivedIndex);
  // Window after window from the newest back, in one session: a new session costs a server
  // dearly on a large mailbox, and message numbers stay valid after DELE until the session
  // ends. A window without any of our messages ends the pass, so other mail is read no further.
  for (long last = count; last >= 1;) {
    const long first = std::max(1L, last - (ScanWindow - 1));
    std::vector<Fetched> fetched;
    const WindowEnd end = scanWindow(first, last, fetched);
    if (!deleteFetched(fetched, messageStored) || end != WindowEnd::HeldOwn) return;
    last = first - 1;
  }
}
