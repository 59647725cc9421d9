#include "store/received_mail.h"

#include <cstring>
#include <vector>

#include "platform/mapped_file.h"
#include "platform/paths.h"
#include "store/message_dir.h"

namespace {

bool isReceivedFile(const DirectoryEntry& entry) {
  return entry.regular && !entry.hidden &&
         (WildcardMatch("*." + std::string(UnreadExtension), entry.name) ||
          WildcardMatch("*." + std::string(ReadExtension), entry.name));
}

// One listing with sizes and one reading of each header: no body is read here.
void build(ReceivedIndex& index) {
  index.built = true;
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(".", entries, true)) return;
  for (DirectoryEntry& entry : entries) {
    if (!isReceivedFile(entry)) continue;
    std::string id = MessageIdOfFile(NativePath(entry.name));
    if (!id.empty()) index.byId.emplace(std::move(id), entry.name);
    index.bySize.emplace(entry.size, std::move(entry.name));
  }
}

bool sameBytes(const std::string& nativeA, const std::string& nativeB) {
  MappedFile a, b;
  return a.Open(nativeA) && b.Open(nativeB) && a.size() == b.size() &&
         (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The received file that holds this message already; empty when there is none. Only files of
// the same size are compared byte for byte.
std::string heldAs(const ReceivedIndex& index, const IncomingMessage& message) {
  const std::string id = MessageIdValue(message.id);
  if (!id.empty()) {
    const auto found = index.byId.find(id);
    return found != index.byId.end() && FileExists(found->second) ? found->second : std::string();
  }
  const auto [from, to] = index.bySize.equal_range(message.size);
  for (auto candidate = from; candidate != to; ++candidate) {
    if (sameBytes(FileDraftPath(message.draft), NativePath(candidate->second))) return candidate->second;
  }
  return {};
}

}  // namespace

bool ReceivedMailBegin(IncomingMessage& message, std::string_view stem) {
  message.id = {};
  message.size = 0;
  message.stem = stem;
  return FileDraftOpen(message.draft, NativePath(message.stem + "." + std::string(UnreadExtension)));
}

bool ReceivedMailAddLine(IncomingMessage& message, std::string_view line) {
  MessageIdRead(message.id, line);
  message.size += line.size() + 2;
  return FileDraftWrite(message.draft, std::string(line) + "\r\n");
}

ReceivedStore ReceivedMailStore(ReceivedIndex& index, IncomingMessage& message, std::string& name) {
  name.clear();
  if (!FileDraftSeal(message.draft)) {
    FileDraftDiscard(message.draft);
    return ReceivedStore::Failed;
  }
  if (!index.built) build(index);
  const std::string held = heldAs(index, message);
  if (!held.empty()) {
    FileDraftDiscard(message.draft);
    // The file may be one that a run killed right after its rename placed: its name is made
    // durable now, before the caller deletes the message where it came from.
    if (!FileSyncFolder(".")) return ReceivedStore::Failed;
    name = held;
    return ReceivedStore::AlreadyHeld;
  }
  const std::string stored = FreeFileStem(message.stem, {UnreadExtension, ReadExtension}) + "." +
                             std::string(UnreadExtension);
  // A commit that failed only at the sync of the folder leaves the file in place: the message is
  // fetched again by a later pass, found there and then deleted.
  if (!FileDraftCommit(message.draft, NativePath(stored))) return ReceivedStore::Failed;
  const std::string id = MessageIdValue(message.id);
  if (!id.empty()) index.byId.emplace(id, stored);
  index.bySize.emplace(message.size, stored);
  name = stored;
  return ReceivedStore::Stored;
}
