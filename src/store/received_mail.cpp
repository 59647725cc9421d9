#include "store/received_mail.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/mapped_file.h"
#include "platform/paths.h"
#include "store/message_dir.h"

namespace {

// Asked of every name of the folder at each pass: the patterns are made once.
bool isReceivedFile(const DirectoryEntry& entry) {
  static const std::string unread = "*." + std::string(UnreadExtension), read = "*." + std::string(ReadExtension);
  return entry.regular && !entry.hidden && (WildcardMatch(unread, entry.name) || WildcardMatch(read, entry.name));
}

void forget(ReceivedIndex& index, const std::string& name, const ReceivedIndex::Held& held) {
  const auto drop = [&name](auto& map, const auto& key) {
    const auto [from, to] = map.equal_range(key);
    for (auto entry = from; entry != to; ++entry) {
      if (entry->second == name) {
        map.erase(entry);
        return;
      }
    }
  };
  if (!held.id.empty()) drop(index.byId, held.id);
  drop(index.bySize, held.size);
}

void learn(ReceivedIndex& index, const std::string& name, ReceivedIndex::Held held) {
  if (const auto known = index.files.find(name); known != index.files.end()) forget(index, name, known->second);
  if (!held.id.empty()) index.byId.emplace(held.id, name);
  index.bySize.emplace(held.size, name);
  index.files.insert_or_assign(name, std::move(held));
}

// One listing of the names; only a file not known yet is read (its size and its header). A
// folder other than the one described starts the index afresh.
void refresh(ReceivedIndex& index) {
  const std::string folder = CurrentDirectory();
  if (folder != index.folder) index = {};
  index.folder = folder;
  index.current = true;
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(".", entries, false)) return;
  std::unordered_set<std::string> present;
  for (DirectoryEntry& entry : entries) {
    if (!isReceivedFile(entry)) continue;
    if (!index.files.contains(entry.name)) {
      const std::string native = NativePath(entry.name);
      MappedFile file;
      if (!file.Open(native)) continue;
      learn(index, entry.name, {MessageIdOfFile(native), file.size()});
    }
    present.insert(std::move(entry.name));
  }
  for (auto known = index.files.begin(); known != index.files.end();) {
    if (present.contains(known->first)) {
      ++known;
      continue;
    }
    forget(index, known->first, known->second);
    known = index.files.erase(known);
  }
}

bool sameBytes(const std::string& nativeA, const std::string& nativeB) {
  MappedFile a, b;
  return a.Open(nativeA) && b.Open(nativeB) && a.size() == b.size() &&
         (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The received file that holds this message already; empty when there is none. A file known by
// the Message-ID is read again to confirm it still holds it; only files of the same size are
// compared byte for byte.
std::string heldAs(const ReceivedIndex& index, const IncomingMessage& message) {
  const std::string id = MessageIdValue(message.id);
  if (!id.empty()) {
    const auto [from, to] = index.byId.equal_range(id);
    for (auto candidate = from; candidate != to; ++candidate) {
      if (MessageIdOfFile(NativePath(candidate->second)) == id) return candidate->second;
    }
    return {};
  }
  const auto [from, to] = index.bySize.equal_range(message.size);
  for (auto candidate = from; candidate != to; ++candidate) {
    if (sameBytes(FileDraftPath(message.draft), NativePath(candidate->second))) return candidate->second;
  }
  return {};
}

}  // namespace

void ReceivedIndexNewPass(ReceivedIndex& index) { index.current = false; }

bool ReceivedMailSync() { return FileSyncFolder(NativePath(CurrentDirectory())); }

bool ReceivedMailBegin(IncomingMessage& message, std::string_view stem) {
  message.id = {};
  message.size = 0;
  message.stem = stem;
  return FileDraftOpen(message.draft, NativePath(message.stem + "." + std::string(UnreadExtension)));
}

bool ReceivedMailAddPiece(IncomingMessage& message, std::string_view piece, bool lineStart,
                          bool lineEnded) {
  if (lineStart) MessageIdRead(message.id, piece);
  message.size += piece.size() + (lineEnded ? 2 : 0);
  return FileDraftWrite(message.draft, piece) && (!lineEnded || FileDraftWrite(message.draft, "\r\n"));
}

ReceivedStore ReceivedMailStore(ReceivedIndex& index, IncomingMessage& message, std::string& name) {
  name.clear();
  if (!FileDraftSeal(message.draft)) {
    FileDraftDiscard(message.draft);
    return ReceivedStore::Failed;
  }
  if (!index.current) refresh(index);
  const std::string held = heldAs(index, message);
  if (!held.empty()) {
    FileDraftDiscard(message.draft);
    name = held;
    return ReceivedStore::AlreadyHeld;
  }
  const std::string stored = FreeFileStem(message.stem, {UnreadExtension, ReadExtension}) + "." +
                             std::string(UnreadExtension);
  if (!FileDraftPlace(message.draft, NativePath(stored))) return ReceivedStore::Failed;
  learn(index, stored, {MessageIdValue(message.id), message.size});
  name = stored;
  return ReceivedStore::Stored;
}
