#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crash_point.h"

namespace {

constexpr std::size_t BufferBytes = 64 * 1024;
constexpr std::string_view DraftPrefix = ".tecora-";
constexpr std::string_view DraftSuffix = ".part";
constexpr std::size_t DraftNameLength = DraftPrefix.size() + 6 + DraftSuffix.size();

FileStepObserver stepObserver = nullptr;

void observe(FileStep step, const std::string& path) {
  if (stepObserver != nullptr) stepObserver(step, path);
}

std::string folderOf(const std::string& native) {
  const std::size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

std::string kindOf(const std::string& native) {
  const std::size_t dot = native.rfind('.');
  const std::size_t slash = native.rfind('/');
  std::string kind;
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return kind;
  for (char c : native.substr(dot + 1)) kind += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return kind;
}

bool writeAll(int fd, std::string_view bytes, const std::string& path) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
    observe(FileStep::Write, path);
  }
  return true;
}

bool flush(FileDraft& draft) {
  if (!draft.failed && !writeAll(draft.descriptor, draft.buffer, draft.temporary)) draft.failed = true;
  draft.buffer.clear();
  return !draft.failed;
}

// A rename is on the disk only once the folder that holds the names is.
bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (synced) observe(FileStep::SyncFolder, folder);
  return synced;
}

}  // namespace

FileDraft::~FileDraft() { FileDraftDiscard(*this); }

bool FileDraftOpen(FileDraft& draft, const std::string& native) {
  FileDraftDiscard(draft);
  draft.failed = draft.sealed = false;
  draft.writes = 0;
  draft.kind = kindOf(native);
  std::string temporary = folderOf(native) + "/" + std::string(DraftPrefix) + "XXXXXX" + std::string(DraftSuffix);
  draft.descriptor = ::mkostemps(temporary.data(), static_cast<int>(DraftSuffix.size()), O_CLOEXEC);
  if (draft.descriptor < 0) return false;
  draft.temporary = std::move(temporary);
  return true;
}

bool FileDraftWrite(FileDraft& draft, std::string_view bytes) {
  if (draft.descriptor < 0 || draft.sealed) draft.failed = true;
  if (draft.failed) return false;
  draft.buffer += bytes;
  if (++draft.writes == 2) {
    // Where the crash tests end the program in the middle of a file: with part of it on the disk.
    flush(draft);
    CrashPoint(draft.kind + "-write");
  }
  return draft.buffer.size() < BufferBytes || flush(draft);
}

bool FileDraftSeal(FileDraft& draft) {
  if (draft.sealed) return !draft.failed;
  if (draft.descriptor < 0) return false;
  flush(draft);
  if (!draft.failed && ::fsync(draft.descriptor) != 0) draft.failed = true;
  if (!draft.failed) observe(FileStep::Sync, draft.temporary);
  if (::close(draft.descriptor) != 0) draft.failed = true;
  draft.descriptor = -1;
  draft.sealed = true;
  return !draft.failed;
}

const std::string& FileDraftPath(const FileDraft& draft) { return draft.temporary; }

bool FileDraftPlace(FileDraft& draft, const std::string& native, FileAccess access) {
  if (draft.temporary.empty()) return false;
  // The temporary was made 0600 (less by the umask), which a new file keeps.
  struct stat old;
  if (::stat(native.c_str(), &old) == 0) {
    const mode_t mode = old.st_mode & 07777;
    ::chmod(draft.temporary.c_str(), access == FileAccess::Private ? (mode & 0700) : mode);
  }
  if (!FileDraftSeal(draft)) {
    FileDraftDiscard(draft);
    return false;
  }
  CrashPoint(draft.kind + "-rename");
  if (::rename(draft.temporary.c_str(), native.c_str()) != 0) {
    FileDraftDiscard(draft);
    return false;
  }
  observe(FileStep::Rename, native);
  draft.temporary.clear();
  CrashPoint(draft.kind + "-placed");
  return true;
}

bool FileDraftCommit(FileDraft& draft, const std::string& native, FileAccess access) {
  return FileDraftPlace(draft, native, access) && syncFolder(folderOf(native));
}

void FileDraftDiscard(FileDraft& draft) {
  if (draft.descriptor >= 0) ::close(draft.descriptor);
  draft.descriptor = -1;
  if (!draft.temporary.empty()) ::unlink(draft.temporary.c_str());
  draft.temporary.clear();
  draft.buffer.clear();
}

bool FileReplaceContents(const std::string& native, std::string_view content, FileAccess access) {
  FileDraft draft;
  return FileDraftOpen(draft, native) && FileDraftWrite(draft, content) &&
         FileDraftCommit(draft, native, access);
}

bool FileRenameSynced(const std::string& fromNative, const std::string& toNative) {
  if (::rename(fromNative.c_str(), toNative.c_str()) != 0) return false;
  observe(FileStep::Rename, toNative);
  return syncFolder(folderOf(toNative));
}

bool FileAppendSynced(const std::string& native, std::string_view bytes) {
  const int fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool created = fd >= 0;
  const int descriptor = created ? fd : ::open(native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool done = writeAll(descriptor, bytes, native) && ::fsync(descriptor) == 0;
  if (done) observe(FileStep::Sync, native);
  done = ::close(descriptor) == 0 && done;
  return done && (!created || syncFolder(folderOf(native)));
}

void FileRemoveLeftDrafts(const std::string& folderNative) {
  DIR* dir = ::opendir(folderNative.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() == DraftNameLength && name.starts_with(DraftPrefix) && name.ends_with(DraftSuffix)) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

bool FileSyncFolder(const std::string& folderNative) { return syncFolder(folderNative); }

void FileSetStepObserver(FileStepObserver observer) { stepObserver = observer; }

FileReadResult FileReadContents(const std::string& native, std::size_t maxBytes, std::string& content) {
  content.clear();
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Unreadable;
  struct stat info;
  FileReadResult result = FileReadResult::Read;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = FileReadResult::Unreadable;
  } else if (static_cast<std::size_t>(info.st_size) > maxBytes) {
    result = FileReadResult::TooLarge;
  } else {
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // A file that shrank while it was read is taken as it was found.
    content.resize(done);
    if (done == 0 && info.st_size > 0) result = FileReadResult::Unreadable;
  }
  ::close(fd);
  if (result != FileReadResult::Read) content.clear();
  return result;
}
