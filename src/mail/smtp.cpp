#include "mail/smtp.h"

#include <array>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>

#include "mail/capabilities.h"
#include "mail/channel.h"
#include "mail/mime.h"
#include "mail/tls_session.h"
#include "mail/trace.h"
#include "platform/base64.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "store/message_dir.h"
#include "store/message_id.h"

namespace {

constexpr int ReplyWaitBudget = 10;
// The lines of one reply: an EHLO reply has a few dozen; far more is a server that never ends.
constexpr int MaxReplyLines = 1000;
// The message goes out in sends of about this many bytes: few system calls and full TLS records.
constexpr std::size_t SendBlock = 256 * 1024;
constexpr std::size_t MaxReplyLine = 512;
constexpr std::string_view MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string lastReply;
Capabilities serverCapabilities;  // of the last EHLO
std::string refusedRecipient;
std::string heloName = "ZORP";
SmtpWait waitingFor = SmtpWait::Reply;
NetConversation session;

// A step of the conversation: the failure that ends it, or nothing when it goes on.
using Step = std::optional<SmtpSendResult>;

std::string trim(std::string_view text) { return std::string(TrimBlanks(text)); }

// Header and envelope values come from typed or received text; a line break in one would add
// commands or headers of its own, so control characters are dropped.
std::string oneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 32) line += c;
  }
  return line;
}

// The lines, each ended with CR LF.
std::string crlfLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}


// The message after the DATA line as the server must receive it: every line ends with CR LF (a
// lone LF gets its CR, a last line without an end gets one), and a line that begins with "."
// gets a second one, which the server removes: a lone "." would end the message. The file is
// fed in blocks of any size; a line may run on from one block into the next.
struct DataLines {
  bool lineStart = true;
  bool afterCr = false;  // the last byte of an unfinished line is CR
};

void dataBlock(DataLines& state, std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    if (state.lineStart && bytes.front() == '.') out += '.';
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    out.append(piece);
    if (!piece.empty()) state.afterCr = piece.back() == '\r';
    state.lineStart = false;
    if (end == std::string_view::npos) return;
    out += state.afterCr ? "\n" : "\r\n";
    state = DataLines{};
    bytes.remove_prefix(end + 1);
  }
}

void dataEnd(const DataLines& state, std::string& out) {
  if (!state.lineStart) out += state.afterCr ? "\n" : "\r\n";
}

// Sends the rest of the file as the message's data: nothing when it all went out, else why not
// (the file could not be read to its end, or a send failed).
Step sendData(std::istream& in) {
  DataLines state;
  std::string block(SendBlock, '\0'), out;
  out.reserve(SendBlock + SendBlock / 32);
  bool sending = true;
  while (sending && (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)) {
    dataBlock(state, std::string_view(block.data(), static_cast<std::size_t>(in.gcount())), out);
    sending = NetSendRaw(session.socket, out);
    out.clear();
  }
  dataEnd(state, out);
  if (sending && !out.empty()) sending = NetSendRaw(session.socket, out);
  if (!sending) return SmtpSendResult::NoConnection;
  if (in.bad()) return SmtpSendResult::Unreadable;
  return std::nullopt;
}

bool readReply(std::string& line) { return NetConversationReadLine(session, line, ReplyWaitBudget); }

std::string senderAddress(const Account& account) {
  const std::string& address = account.userAddress;
  std::size_t open = address.find('<');
  if (open == std::string::npos) return oneLine(address);
  std::size_t close = address.find('>', open);
  return oneLine(address.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                      : close - open - 1));
}

std::string recipient(std::string_view destination) {
  std::size_t open = destination.find('<');
  if (open == std::string_view::npos) return "<" + oneLine(trim(destination)) + ">";
  std::size_t close = destination.find('>', open);
  std::string bracketed(destination.substr(
      open, close == std::string_view::npos ? std::string_view::npos : close - open + 1));
  if (bracketed.back() != '>') bracketed += '>';
  return oneLine(bracketed);
}

// "+hhmm" or "-hhmm": the computer's offset from UTC at the moment of composing.
std::string zone(int offsetMinutes) {
  char sign = offsetMinutes < 0 ? '-' : '+';
  int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  return sign + TwoDigits(magnitude / 60) + TwoDigits(magnitude % 60);
}

// A domain name as a Message-ID may end with: letters, digits and hyphens between dots.
bool plainDomain(std::string_view domain) {
  if (domain.empty() || domain.front() == '.' || domain.back() == '.' ||
      domain.find("..") != std::string_view::npos) {
    return false;
  }
  for (char c : domain) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

// "<" + the time + "." + 128 random bits + "@" + the sender's domain (else the SMTP server's)
// + ">": unique, and telling nothing that the Date and From lines do not tell already.
std::string makeMessageId(const Account& account) {
  const std::string sender = senderAddress(account);
  const std::size_t at = sender.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : sender.substr(at + 1);
  if (!plainDomain(domain)) domain = plainDomain(account.smtpHost) ? account.smtpHost : "folimo.invalid";
  const LocalDateTime now = LocalNow();
  const std::string time = std::to_string(now.year) + TwoDigits(now.month) + TwoDigits(now.day) +
                           TwoDigits(now.hour) + TwoDigits(now.minute) + TwoDigits(now.second);
  const std::string unique = RandomHex(16);
  return unique.empty() ? std::string() : "<" + time + "." + unique + "@" + domain + ">";
}

// A display name and its bracketed address; the address alone when there is no name.
std::string addressHeader(std::string_view name, const std::string& bracketed) {
  const std::string phrase = EncodeHeaderPhrase(name);
  return phrase.empty() ? bracketed : phrase + " " + bracketed;
}

// The destination as typed or taken from a message replied to: a plain address as it stands,
// else its display name encoded for every reader.
std::string toHeader(std::string_view destination) {
  if (destination.find('<') == std::string_view::npos) return oneLine(destination);
  return addressHeader(oneLine(DisplayName(destination)), recipient(destination));
}

bool copyBase64(std::string_view soundFile, FileDraft& out) {
  const TempFile text("txt");
  if (text.name.empty()) return false;
  bool encoded = Base64EncodeFile(soundFile, text.name);
  // The encoder already ends every line with CR LF: the text goes into the message as it is.
  std::ifstream in(NativeReadPath(text.name), std::ios::binary);
  std::array<char, 64 * 1024> block;
  while (encoded && (in.read(block.data(), block.size()) || in.gcount() > 0)) {
    encoded = FileDraftWrite(out, std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  return encoded && !in.bad();
}


// A reply of one or more lines ("250-" on every line but the last): its last line, also kept
// in lastReply, and every line in kept when given; nothing when none came whole (a time-out, a
// close, a cut wait) or when it runs past MaxReplyLines (a server that never ends its reply is a
// broken one).
std::optional<std::string> readWholeReply(bool traced, std::vector<std::string>* kept = nullptr) {
  std::string line;
  int lines = 0;
  do {
    const bool read = readReply(line);
    lastReply = line;
    if (!read || ++lines > MaxReplyLines) return std::nullopt;
    if (traced) TraceReply(line);
    // A reply line has at most 512 characters, and a server names a few capabilities: a longer
    // line or a flood of lines is no capability and is not kept.
    if (kept != nullptr && line.size() <= MaxReplyLine && kept->size() <= MaxCapabilities) kept->push_back(line);
  } while (line.size() >= 4 && line[3] == '-');
  return line;
}

std::optional<std::string> converse(std::string_view command, bool secret,
                                    std::vector<std::string>* lines = nullptr) {
  NetSendLine(session.socket, command);
  TraceCommand(secret ? std::string_view() : command);
  return readWholeReply(true, lines);
}

// No reply came: the user cut the wait, or the server is gone.
SmtpSendResult silence() { return NetLastFailure() == NetFailure::Cut ? SmtpSendResult::Cut : SmtpSendResult::NoConnection; }

// The command, answered with one of the codes; any other answer is the refusal.
Step expect(std::string_view command, std::initializer_list<std::string_view> codes, SmtpSendResult refusal,
            bool secret = false) {
  const std::optional<std::string> reply = converse(command, secret);
  if (!reply) return silence();
  for (std::string_view code : codes) {
    if (reply->starts_with(code)) return std::nullopt;
  }
  return refusal;
}

// EHLO, its reply read as the server's capabilities.
Step extendedHello() {
  std::vector<std::string> lines;
  const std::optional<std::string> reply = converse("EHLO " + heloName, false, &lines);
  if (!reply) return silence();
  if (!reply->starts_with("250")) return SmtpSendResult::LoginRefused;
  serverCapabilities = CapabilitiesFromEhlo(lines);
  return std::nullopt;
}

// A server that names its login mechanisms without LOGIN would refuse it: the password is not
// sent, and its own line of mechanisms says why.
Step offersLogin() {
  const Capability* auth = CapabilitiesFind(serverCapabilities, "AUTH");
  if (auth == nullptr || CapabilitiesHaveParameter(serverCapabilities, "AUTH", "LOGIN")) return std::nullopt;
  lastReply = "504 AUTH";
  for (const std::string& mechanism : auth->parameters) lastReply += " " + mechanism;
  return SmtpSendResult::LoginRefused;
}

Step authenticate(const Account& settings) {
  constexpr SmtpSendResult Refused = SmtpSendResult::LoginRefused;
  Step failed = extendedHello();
  if (!failed) failed = offersLogin();
  if (!failed) failed = expect("AUTH LOGIN", {"334"}, Refused);
  if (!failed) failed = expect(Base64EncodeText(settings.login), {"334"}, Refused);
  if (!failed) failed = expect(Base64EncodeText(settings.password), {"235"}, Refused, true);
  return failed;
}

Step greet(const Account& settings) {
  serverCapabilities.clear();
  const auto port = static_cast<std::uint16_t>(settings.smtpPort);
  if (!NetConversationStart(session, settings.smtpImplicitTls ? NetConnectTls(settings.smtpHost, port)
                                                              : NetConnect(settings.smtpHost, port))) {
    switch (NetLastFailure()) {
      case NetFailure::Tls: return SmtpSendResult::TlsFailed;
      case NetFailure::Cut: return SmtpSendResult::Cut;
      default: return SmtpSendResult::NoConnection;
    }
  }
  const std::optional<std::string> greeting = readWholeReply(false);
  if (!greeting) return silence();
  if (!greeting->starts_with("220")) return SmtpSendResult::NoConnection;
  return std::nullopt;
}

Step logIn(const Account& settings) {
  if (settings.smtpStartTls) {
    if (Step failed = expect("HELO " + heloName, {"250"}, SmtpSendResult::LoginRefused)) return failed;
    if (Step failed = expect("STARTTLS", {"220"}, SmtpSendResult::TlsFailed)) return failed;
    // Anything already read behind the 220 came before the handshake, where anyone on the
    // path could have written it ("250" for a message the server never took): the
    // conversation ends as a failed TLS start.
    if (LineReaderBuffered(*session.reader) > 0 || !TlsStart(session.socket, settings.smtpHost)) {
      lastReply = "500 TLS error";
      return SmtpSendResult::TlsFailed;
    }
  }
  if (settings.smtpAuth || settings.smtpStartTls) return authenticate(settings);
  return expect("HELO " + heloName, {"250"}, SmtpSendResult::LoginRefused);
}

// The envelope lines of the pending file, each with its reply, up to DATA and its 354.
Step sendEnvelope(std::istream& in) {
  std::string line;
  while (readLine(in, line)) {
    if (line == "DATA") return expect(line, {"354"}, SmtpSendResult::MessageRefused);
    Step failed;
    if (line.starts_with("MAIL FROM:")) {
      failed = expect(line, {"250", "251"}, SmtpSendResult::SenderRefused);
    } else if (line.starts_with("RCPT TO:")) {
      failed = expect(line, {"250", "251"}, SmtpSendResult::RecipientRefused);
      if (failed == SmtpSendResult::RecipientRefused) refusedRecipient = line.substr(8);
    } else {
      failed = expect(line, {"250"}, SmtpSendResult::MessageRefused);
    }
    if (failed) return failed;
  }
  return SmtpSendResult::Unreadable;
}

}  // namespace

const std::string& LastSmtpReply() { return lastReply; }

const Capabilities& SmtpServerCapabilities() { return serverCapabilities; }

void SetHeloName(std::string_view name) { heloName = name; }

std::string MakeBoundary() {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> number(0, 254);
  std::string boundary;
  for (int i = 0; i < 10; ++i) boundary += std::to_string(number(generator));
  return boundary;
}

std::string TwoDigits(int number) {
  return (number >= 0 && number < 10 ? "0" : "") + std::to_string(number);
}

std::string DisplayName(std::string_view address) {
  std::size_t open = address.find('<');
  if (open == std::string_view::npos) return trim(address);
  std::string name = trim(address.substr(0, open));
  if (!name.empty() && name.front() == '"') {
    name.erase(0, 1);
    if (!name.empty()) name.pop_back();
  }
  return trim(name);
}

std::string ComposeMessageFile(std::string_view noteFile, std::string_view soundFile,
                               std::string_view destination, const Account& account) {
  const LocalDateTime now = LocalNow();
  const std::string day = TwoDigits(now.day), month = TwoDigits(now.month);
  const std::string year = std::to_string(now.year);
  const std::string hour = TwoDigits(now.hour), minute = TwoDigits(now.minute);

  std::string stem = SafeFileStem(DisplayName(destination) + " em " + day + "-" + month + "-" +
                                  year + " - " + hour + "." + minute);
  stem = FreeFileStem(stem, {PendingExtension, SentExtension, "CPR.ENV"});
  const std::string fileName = stem + "." + std::string(PendingExtension);

  const std::string sender = senderAddress(account);
  const std::string userName = oneLine(account.userName);
  const std::string title = "Folimo de " + userName + " em " + day + "/" + month + "/" + year +
                            " - " + hour + ":" + minute;
  const std::string boundary = MakeBoundary();
  // Made once here and kept in the file: every try sends the same, so that a receiver (our own
  // monitor too) knows a second copy for what it is.
  const std::string messageId = makeMessageId(account);

  const std::string date = std::to_string(now.day) + " " + std::string(MonthNames[(now.month + 11) % 12]) +
                           " " + year + " " + hour + ":" + minute + ":" + TwoDigits(now.second) + " " +
                           zone(now.utcOffsetMinutes);

  // Written whole or not at all: a half message must never be retried as if it were whole.
  const std::string native = NativePath(fileName);
  FileDraft out;
  bool complete = !messageId.empty() && FileDraftOpen(out, native) &&
                  FileDraftWrite(out, crlfLines({"MAIL FROM:<" + sender + ">",
                                                 "RCPT TO:" + recipient(destination),
                                                 "DATA",
                                                 "MIME-Version: 1.0",
                                                 "Date: " + date,
                                                 "Message-ID: " + messageId,
                                                 "X-Mailer: Folimo v.1.0",
                                                 "Subject: " + EncodeHeaderWord(title),
                                                 "From: " + addressHeader(userName, "<" + sender + ">"),
                                                 "To: " + toHeader(destination),
                                                 "Content-Type: multipart/mixed; boundary=" + boundary,
                                                 "",
                                                 "--" + boundary,
                                                 "Content-Type: text/plain; charset=windows-1252",
                                                 "Content-Transfer-Encoding: quoted-printable",
                                                 "",
                                                 QuotedPrintableEncodeLine(title)}));
  if (complete && !noteFile.empty()) {
    std::ifstream note(NativeReadPath(noteFile), std::ios::binary);
    complete = note.is_open();
    std::string line;
    while (complete && readLine(note, line)) {
      complete = FileDraftWrite(out, QuotedPrintableEncodeLine(line) + "\r\n");
    }
  }
  if (complete && !soundFile.empty()) {
    complete = FileDraftWrite(out, crlfLines({"--" + boundary,
                                              "Content-Type: audio/mpeg; name=\"folimo.mp3\"",
                                              "Content-Disposition: attachment; filename=\"folimo.mp3\"",
                                              "Content-Transfer-Encoding: base64",
                                              ""})) &&
               copyBase64(soundFile, out);
  }
  complete = complete && FileDraftWrite(out, "--" + boundary + "--\r\n") && FileDraftCommit(out, native);
  // A commit whose last step failed leaves the file in place, maybe not yet on the disk: it goes
  // too, as the caller is told that nothing was written (the name was free).
  if (!complete) RemoveFile(fileName);
  return complete ? fileName : std::string();
}

bool AddMissingMessageId(std::string_view pendingFile, const Account& account) {
  const std::string native = NativePath(pendingFile);
  if (!MessageIdOfFile(native).empty()) return true;
  MappedFile file;
  if (!file.Open(native)) return false;
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  // The header begins after the envelope's DATA line (no envelope line ends in "DATA").
  constexpr std::string_view DataLine = "DATA\r\n";
  std::size_t header = bytes.starts_with(DataLine) ? 0 : bytes.find("\n" + std::string(DataLine));
  if (header == std::string_view::npos) return false;
  header += header == 0 ? DataLine.size() : DataLine.size() + 1;
  const std::string messageId = makeMessageId(account);
  FileDraft out;
  return !messageId.empty() && FileDraftOpen(out, native) && FileDraftWrite(out, bytes.substr(0, header)) &&
         FileDraftWrite(out, "Message-ID: " + messageId + "\r\n") && FileDraftWrite(out, bytes.substr(header)) &&
         FileDraftCommit(out, native, FileAccess::Private);
}

const std::string& SmtpRefusedRecipient() { return refusedRecipient; }

SmtpWait SmtpWaitingFor() { return waitingFor; }

bool SmtpConnect(const Account& settings) { return !greet(settings); }

bool SmtpCommand(std::string_view command, std::string_view expectedCode) {
  return !expect(command, {expectedCode}, SmtpSendResult::MessageRefused);
}

bool SmtpLogin(const Account& settings) { return !logIn(settings); }

void SmtpQuit() {
  NetSendLine(session.socket, "QUIT");
  std::string line;
  readReply(line);
  NetConversationEnd(session);
}

SmtpSendResult SendMessageFile(std::string_view pendingFile, const Account& account,
                               const std::function<void()>& onAccepted) {
  std::ifstream in(NativeReadPath(pendingFile), std::ios::binary);
  if (!in.is_open()) return SmtpSendResult::Unreadable;
  lastReply.clear();
  refusedRecipient.clear();
  Step failed = greet(account);
  if (!failed) failed = logIn(account);
  if (!failed) failed = sendEnvelope(in);
  if (failed) {
    NetConversationEnd(session);
    return *failed;
  }
  // A message cut short (a send failed, the file could not be read to its end) is never ended
  // with ".": the server would take the half for the whole.
  if (const Step cut = sendData(in)) {
    NetConversationEnd(session);
    return *cut;
  }
  waitingFor = SmtpWait::Confirmation;
  const std::optional<std::string> reply = converse(".", false);
  waitingFor = SmtpWait::Reply;
  // Without an answer the server may hold the message or not: no QUIT waits again for it.
  if (!reply) {
    NetConversationEnd(session);
    return silence() == SmtpSendResult::Cut ? SmtpSendResult::Cut : SmtpSendResult::ReplyLost;
  }
  const bool accepted = reply->starts_with("250");
  // The delivery is marked before QUIT, whose answer may never come.
  if (accepted && onAccepted) onAccepted();
  SmtpQuit();
  return accepted ? SmtpSendResult::Sent : SmtpSendResult::MessageRefused;
}
