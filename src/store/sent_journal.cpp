#include "store/sent_journal.h"

#include <string>
#include <vector>

#include "platform/crash_point.h"
#include "platform/digest.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "store/message_id.h"

namespace {

constexpr std::size_t MaxJournalBytes = 4 * 1024 * 1024;
constexpr std::string_view DigestKey = "blake2b:";
constexpr std::string_view MessageIdKey = "message-id:";

struct Record {
  std::string key, file;
};

std::string line(const Record& record) { return record.key + "\t" + record.file + "\r\n"; }

std::string journalFolder() {
  const std::string appData =
      RegistryLookup(true, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData")
          .value_or("");
  return NativePath(appData + "\\Tecora");
}

std::string journalPath() { return journalFolder() + "/sent.journal"; }

// The records of one file, in one synced write.
bool append(const std::vector<Record>& records) {
  CreateNativeDirectories(journalFolder());
  // A line that a crash cut short is ended first, so that it does not swallow these.
  std::string text;
  FileReadContents(journalPath(), MaxJournalBytes, text);
  std::string lines = text.empty() || text.ends_with('\n') ? "" : "\r\n";
  for (const Record& record : records) lines += line(record);
  return FileAppendSynced(journalPath(), lines);
}

std::string digestKey(std::string_view pendingFile) {
  const std::string digest = DigestOfFile(NativeReadPath(pendingFile));
  return digest.empty() ? std::string() : std::string(DigestKey) + digest;
}

// Empty when the message has no Message-ID, or one that a journal line cannot hold.
std::string messageIdKey(std::string_view pendingFile) {
  const std::string id = MessageIdOfFile(NativeReadPath(pendingFile));
  for (char c : id) {
    if (static_cast<unsigned char>(c) < 32) return {};
  }
  return id.empty() ? std::string() : std::string(MessageIdKey) + id;
}

std::vector<Record> load() {
  std::string text;
  FileReadContents(journalPath(), MaxJournalBytes, text);
  std::vector<Record> records;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();  // a line cut by a crash is still read
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    if (tab != std::string_view::npos) {
      records.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    start = end + 1;
  }
  return records;
}

bool holds(const std::vector<Record>& records, const std::string& key) {
  for (const Record& record : records) {
    if (!key.empty() && record.key == key) return true;
  }
  return false;
}

// Keeps the records of files still under their pending names, except those of the message
// marked now.
void forget(const std::string& digest, const std::string& id) {
  std::string kept;
  for (const Record& record : load()) {
    if (record.key != digest && record.key != id && FileExists(record.file)) kept += line(record);
  }
  if (kept.empty()) {
    RemoveFile(journalPath());
  } else {
    FileReplaceContents(journalPath(), kept);
  }
}

}  // namespace

SentMark SentJournalMarkSent(std::string_view pendingFile, std::string_view sentFile) {
  const std::string digest = digestKey(pendingFile), id = messageIdKey(pendingFile);
  // The file as this program names it, with its folder: the record outlives the current folder.
  const std::string file = CurrentDirectory() + "/" + std::string(pendingFile);
  std::vector<Record> records;
  for (const std::string& key : {digest, id}) {
    if (!key.empty()) records.push_back({key, file});
  }
  const std::vector<Record> journal = load();
  const bool recorded =
      !records.empty() && (holds(journal, digest) || holds(journal, id) || append(records));
  if (recorded) CrashPoint("sent-unmarked");
  if (!FileRenameSynced(NativePath(pendingFile), NativePath(sentFile))) {
    return recorded ? SentMark::Unmarked : SentMark::Unrecorded;
  }
  if (recorded) forget(digest, id);
  return SentMark::Marked;
}

bool SentJournalHolds(std::string_view pendingFile) {
  const std::vector<Record> records = load();
  if (records.empty()) return false;  // the usual case: no file is read to its end for nothing
  // The Message-ID first: it is read from the header alone.
  return holds(records, messageIdKey(pendingFile)) || holds(records, digestKey(pendingFile));
}
