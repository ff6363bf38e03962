#include "redirect/placeholders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "folders/file_tree.h"
#include "platform/random.h"
#include "redirect/redirect_state.h"
#include "vfs/archive_name.h"

namespace lumiread {
namespace {

bool WriteToken(int fd, const PlaceholderToken& token) {
  ssize_t n;
  do n = ::write(fd, token.data(), token.size());
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(token.size());
}

// Creates the named file exclusively with the token in it, so nothing planted at the
// name is opened or followed. Called with the lock held: an open that lands between
// the creation and the write identifies its descriptor only after the write, so no
// descriptor is ever taken for a plain file by its half-written token.
bool CreatePlaceholder(int dirfd, const char* name, const PlaceholderToken& token) {
  const int fd = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteToken(fd, token);
  ::close(fd);
  if (!written) ::unlinkat(dirfd, name, 0);
  return written;
}

// Whether the folders a placeholder's name passes through in its folder ("sub/inner/" of
// "sub/inner/a.png") are real folders, never links; with make, those missing are made first,
// mode 0700. True for a name directly in the folder.
bool ThroughRealFolders(int dirfd, const std::string& name, bool make) {
  for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
    const std::string parent = name.substr(0, slash);
    if (make && ::mkdirat(dirfd, parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat status {};
    if (::fstatat(dirfd, parent.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)) {
      return false;
    }
  }
  return true;
}

// Removes the folders a withdrawn placeholder's name passed through, deepest first, as long as
// they are empty.
void RemoveEmptyParents(int dirfd, const std::string& name) {
  for (size_t slash = name.rfind('/'); slash != std::string::npos && slash > 0;
       slash = name.rfind('/', slash - 1)) {
    if (::unlinkat(dirfd, name.substr(0, slash).c_str(), AT_REMOVEDIR) != 0) break;
  }
}

// Whatever is at the name already (a link, an earlier placeholder) is removed and the
// creation tried once more. Trying first spares a fresh folder one lookup per file. A file of a
// subfolder is written only through real folders, made when missing: never through a link.
// Called with the lock held.
bool WritePlaceholder(const PlaceholderRecord& record) {
  const int dirfd = record.folder->fd;
  bool written = false;
  if (ThroughRealFolders(dirfd, record.name, true)) {
    written = CreatePlaceholder(dirfd, record.name.c_str(), record.token);
    if (!written && errno == EEXIST) {
      ::unlinkat(dirfd, record.name.c_str(), 0);
      written = CreatePlaceholder(dirfd, record.name.c_str(), record.token);
    }
  }
  Redirects().placeholder_writes.fetch_add(1, std::memory_order_relaxed);
  return written;
}

// A placeholder that is already gone, or never had a folder, counts as deleted; so does one
// whose subfolder is not a real folder (it was never written there). The subfolders it was in go
// with their last file.
bool DeletePlaceholder(const PlaceholderRecord& record) {
  if (record.folder->fd < 0 || !ThroughRealFolders(record.folder->fd, record.name, false)) return true;
  if (::unlinkat(record.folder->fd, record.name.c_str(), 0) != 0 && errno != ENOENT) return false;
  RemoveEmptyParents(record.folder->fd, record.name);
  return true;
}

// The background writer: writes the files of queued records in order, each under the
// lock (see CreatePlaceholder) and letting other threads have the lock between files.
// Never ends; like the tables it lives until the process exits.
void WriteQueued() {
  RedirectTables& tables = Redirects();
  for (;;) {
    std::unique_lock lock(tables.lock);
    if (tables.queue.empty()) tables.written.notify_all();
    tables.queued.wait(lock, [&] { return !tables.queue.empty(); });
    const auto it = tables.records.find(tables.queue.front());
    tables.queue.pop_front();
    if (it == tables.records.end() || it->second.file != FileState::kQueued) continue;
    WritePlaceholder(it->second);
    it->second.file = FileState::kDone;
    lock.unlock();
    std::this_thread::yield();
  }
}

// Starts a background thread once (lock held); false when no thread can be had (then its
// work is done at once).
bool StartOnce(bool& running, void (*work)()) {
  if (running) return true;
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  running = true;
  return true;
}

// prefix + ten random lower-case letters, a name a page address spells as it is; empty when
// the random source fails.
std::string RandomFolderName(std::string_view prefix) {
  uint8_t random[10];
  if (!RandomBytes(random, sizeof random)) return {};
  std::string name(prefix);
  for (const uint8_t byte : random) name += static_cast<char>('a' + byte % 26);
  return name;
}

// The names in the folder but "." and "..", read through a descriptor of their own so the
// held one keeps no listing position. When memory runs short, the names read so far (the
// remover then deletes the folder in more than one pass).
std::vector<std::string> FolderEntries(int fd) {
  std::vector<std::string> names;
  const int list_fd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return names;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return names;
  }
  try {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
  } catch (const std::bad_alloc&) {
  }
  ::closedir(dir);
  return names;
}

// The folder an owned folder is in, opened through its "..": nobody else can move a folder
// made with mode 0700 in this user's run folder. -1 when it cannot be opened.
int OpenParent(const PlaceholderFolder& folder) {
  return ::openat(folder.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Empties a withdrawn folder and removes it. Nothing writes in it any more; the names are
// listed before any is removed, since a listing that runs while entries go may skip some.
// Stops when a pass removes nothing (an entry this process did not make and cannot delete).
// pause, when given, runs between batches of files.
void RemoveFolder(const WithdrawnFolder& withdrawn, void (*pause)() = nullptr) {
  constexpr size_t kBatch = 512;
  const int fd = withdrawn.folder->fd;
  const int parent_fd = OpenParent(*withdrawn.folder);
  for (;;) {
    size_t removed = 0, tried = 0;
    for (const std::string& name : FolderEntries(fd)) {
      // A subfolder (a page folder's own) goes with everything in it.
      removed += ::unlinkat(fd, name.c_str(), 0) == 0 || (errno == EISDIR && DeleteTreeAt(fd, name, name));
      if (pause != nullptr && ++tried % kBatch == 0) pause();
    }
    if (parent_fd < 0 || ::unlinkat(parent_fd, withdrawn.name.c_str(), AT_REMOVEDIR) == 0 ||
        errno != ENOTEMPTY || removed == 0)
      break;
  }
  if (parent_fd >= 0) ::close(parent_fd);
}

// Counts done entries of the remover's work off (lock held).
void RemovalsDone(RedirectTables& tables, size_t count) {
  tables.pending_removals -= count;
  if (tables.pending_removals == 0) tables.removed.notify_all();
}

// Lets go of the tables withdrawals dropped, outside the lock: the decoded contents of a
// withdrawn page are freed within a batch of file deletions, not after its folder is gone.
void LetDroppedGo() {
  RedirectTables& tables = Redirects();
  std::deque<DroppedTables> dropped;
  {
    std::lock_guard lock(tables.lock);
    dropped.swap(tables.dropped);
  }
  if (dropped.empty()) return;
  const size_t count = dropped.size();
  dropped.clear();
  std::lock_guard lock(tables.lock);
  RemovalsDone(tables, count);
}

// The remover: lets go of dropped tables, and empties and removes withdrawn folders, oldest
// first, outside the lock. Never ends; AwaitRemovals lets whoever deletes the run folder wait.
void RemoveWithdrawn() {
  RedirectTables& tables = Redirects();
  std::unique_lock lock(tables.lock);
  for (;;) {
    tables.removal_queued.wait(lock, [&] { return !tables.removals.empty() || !tables.dropped.empty(); });
    lock.unlock();
    LetDroppedGo();
    lock.lock();
    if (tables.removals.empty()) continue;
    WithdrawnFolder withdrawn = std::move(tables.removals.front());
    tables.removals.pop_front();
    lock.unlock();
    RemoveFolder(withdrawn, LetDroppedGo);
    withdrawn = {};
    lock.lock();
    RemovalsDone(tables, 1);
  }
}

// The content of every entry an empty-mode exposure registers: one zero byte.
std::shared_ptr<ExposedContent> ZeroByte() {
  static const auto* zero = [] {
    FileBuffer byte = FileBuffer::Allocate(1);
    if (byte) byte.data()[0] = 0;
    return new std::shared_ptr<ExposedContent>(
        std::make_shared<ExposedContent>(std::make_shared<const FileBuffer>(std::move(byte))));
  }();
  return *zero;
}

// Registers the record at path (lock held), replacing the record an earlier exposure
// made there. In the background, the file is queued for the writer; otherwise, and
// always when the path had a record (whose file must not stay meanwhile with a token
// nobody knows), it is written before the record is registered. False when the file
// was to be written and could not be.
bool Register(RedirectTables& tables, std::string path, PlaceholderRecord record,
              PlaceholderWriting writing) {
  const auto it = tables.records.find(path);
  bool written = true;
  if (writing == PlaceholderWriting::kBeforeReturn || it != tables.records.end() ||
      !StartOnce(tables.writer_running, WriteQueued)) {
    written = WritePlaceholder(record);
    record.file = FileState::kDone;
  }
  tables.contents.insert_or_assign(record.token, record.content);
  tables.loose_records += record.folder->owned ? 0 : 1;
  if (it != tables.records.end()) {
    tables.loose_records -= it->second.folder->owned ? 0 : 1;
    tables.contents.erase(it->second.token);
    it->second = std::move(record);
    return written;
  }
  const bool queue = record.file == FileState::kQueued;
  tables.records.emplace(path, std::move(record));
  if (queue) {
    tables.queue.push_back(std::move(path));
    tables.queued.notify_one();
  }
  return written;
}

// Whether the state still describes an open descriptor on the file it was made for.
bool StillOpen(int fd, const HandleState& state) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && status.st_dev == state.device && status.st_ino == state.inode;
}

// The folder to create placeholders in (path ends in '/'): the held one when MakeExposureFolder
// made it, else opened; null when it cannot be opened.
std::shared_ptr<const PlaceholderFolder> OpenFolder(const std::string& path) {
  {
    RedirectTables& tables = Redirects();
    std::lock_guard lock(tables.lock);
    if (const auto it = tables.owned.find(path); it != tables.owned.end()) return it->second;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? nullptr : std::make_shared<const PlaceholderFolder>(fd);
}

// Makes the named folder in parent_fd as this user's alone: mkdir fails on a name that
// exists, so nothing planted there is used; it is then opened without following a link and
// checked to be a folder of this user, with mode 0700 whatever the umask. The descriptor, or
// -1 (errno EEXIST: the name is taken).
int MakeOwnFolder(int parent_fd, const std::string& name) {
  if (::mkdirat(parent_fd, name.c_str(), 0700) != 0) return -1;
  const int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Out of descriptors, say: the empty folder just made goes (a link swapped in stays).
    const int saved_errno = errno;
    ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
    errno = saved_errno;
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      ::fchmod(fd, 0700) != 0) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// The entries of folder to expose, each with its name below the folder: in content mode its
// files and those of its subfolders at any depth ("sub/inner/a.png"; the archive bounds the
// depth), in empty mode its entries, folders included, directly inside. Names that could lead
// outside the folder are skipped with everything below them.
void CollectEntries(VfsNode& folder, const std::string& prefix, ExposeMode mode,
                    std::vector<std::pair<VfsNode*, std::string>>& out) {
  for (VfsNode* node = folder.first_child; node != nullptr; node = node->next_sibling) {
    if (!IsSafeEntryName(node->name)) continue;
    if (mode == ExposeMode::kEmpty || !node->is_folder()) {
      out.emplace_back(node, prefix + Utf16ToUtf8(node->name));
    } else {
      CollectEntries(*node, prefix + Utf16ToUtf8(node->name) + '/', mode, out);
    }
  }
}

}  // namespace

RedirectTables& Redirects() {
  // Never destroyed: interceptors may still run on other threads while the process exits.
  static RedirectTables* tables = new RedirectTables;
  return *tables;
}

std::mutex& RedirectLock() { return Redirects().lock; }

size_t ExposeFolder(VfsArchive& archive, std::string_view archive_folder, const std::string& target_folder,
                    ExposeMode mode, PlaceholderWriting writing) {
  VfsNode* folder = FindNode(archive, nullptr, archive_folder);
  if (folder == nullptr || !folder->is_folder()) return 0;
  const std::string prefix = target_folder.ends_with('/') ? target_folder : target_folder + '/';
  const std::shared_ptr<const PlaceholderFolder> target = OpenFolder(prefix);
  if (target == nullptr) return 0;
  std::vector<std::pair<VfsNode*, std::string>> nodes;
  CollectEntries(*folder, {}, mode, nodes);
  std::vector<PlaceholderToken> tokens(nodes.size());
  if (!MakePlaceholderTokens(tokens)) return 0;
  std::vector<std::pair<std::string, PlaceholderRecord>> records;
  records.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Content is decoded when a descriptor first needs it, so exposing costs the same
    // whatever the size of the files.
    std::shared_ptr<ExposedContent> content =
        mode == ExposeMode::kEmpty ? ZeroByte() : std::make_shared<ExposedContent>(archive, *nodes[i].first);
    std::string name = std::move(nodes[i].second);
    std::string path = prefix + name;
    records.emplace_back(std::move(path), PlaceholderRecord{std::move(content), tokens[i], target,
                                                            std::move(name), FileState::kQueued});
  }
  // Registering new paths in the background costs little: one turn of the lock for them
  // all. A file written at once (every file, or one replacing an earlier record's) takes
  // long, so other threads have the lock between such files.
  RedirectTables& tables = Redirects();
  std::vector<size_t> one_by_one;
  if (writing == PlaceholderWriting::kInBackground) {
    std::lock_guard lock(tables.lock);
    tables.records.reserve(tables.records.size() + records.size());
    tables.contents.reserve(tables.contents.size() + records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      auto& [path, record] = records[i];
      if (tables.records.contains(path)) {
        one_by_one.push_back(i);
      } else {
        Register(tables, std::move(path), std::move(record), writing);
      }
    }
  } else {
    for (size_t i = 0; i < records.size(); ++i) one_by_one.push_back(i);
  }
  for (const size_t i : one_by_one) {
    std::lock_guard lock(tables.lock);
    Register(tables, std::move(records[i].first), std::move(records[i].second), writing);
  }
  return records.size();
}

bool ExposeBuffer(const std::string& target_path, FileBuffer content) {
  PlaceholderToken token;
  if (!MakePlaceholderTokens({&token, 1})) return false;
  const size_t slash = target_path.rfind('/');
  const std::string prefix = target_path.substr(0, slash == std::string::npos ? 0 : slash + 1);
  std::shared_ptr<const PlaceholderFolder> folder = OpenFolder(prefix.empty() ? "./" : prefix);
  // Registered even without its folder, so the run-file reader still serves it.
  if (folder == nullptr) folder = std::make_shared<const PlaceholderFolder>(-1);
  PlaceholderRecord record{
      std::make_shared<ExposedContent>(std::make_shared<const FileBuffer>(std::move(content))), token,
      std::move(folder), target_path.substr(prefix.size()), FileState::kQueued};
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  return Register(tables, target_path, std::move(record), PlaceholderWriting::kBeforeReturn);
}

std::string MakeExposureFolder(const std::string& parent) {
  constexpr int kAttempts = 16;
  const std::string prefix = parent.ends_with('/') ? parent : parent + '/';
  const int parent_fd = ::open(prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return {};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = RandomFolderName("p-");
    if (name.empty()) break;
    const int fd = MakeOwnFolder(parent_fd, name);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    ::close(parent_fd);
    std::string path = prefix + name + '/';
    RedirectTables& tables = Redirects();
    std::lock_guard lock(tables.lock);
    tables.owned.insert_or_assign(path, std::make_shared<const PlaceholderFolder>(fd, true));
    return path;
  }
  ::close(parent_fd);
  return {};
}

bool AwaitPlaceholders() {
  RedirectTables& tables = Redirects();
  std::unique_lock lock(tables.lock);
  if (tables.queue.empty()) return false;
  tables.written.wait(lock, [&] { return tables.queue.empty(); });
  return true;
}

bool IsExposed(const std::string& path) {
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  return tables.records.contains(path);
}

std::vector<std::string> ExposedNames(const std::string& folder) {
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  std::vector<std::string> names;
  for (const auto& [path, record] : tables.records) {
    if (path.size() == folder.size() + record.name.size() && path.starts_with(folder) &&
        path.ends_with(record.name) && record.name.find('/') == std::string::npos) {
      names.push_back(record.name);
    }
  }
  return names;
}

bool WithdrawFile(const std::string& path) {
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  const auto it = tables.records.find(path);
  if (it == tables.records.end()) return false;
  // A queued file was never written: forgetting the record is enough.
  if (it->second.file == FileState::kDone && !DeletePlaceholder(it->second)) return false;
  tables.loose_records -= it->second.folder->owned ? 0 : 1;
  tables.contents.erase(it->second.token);
  tables.records.erase(it);
  return true;
}

void WithdrawAll() {
  RedirectTables& tables = Redirects();
  {
    std::lock_guard lock(tables.lock);
    if (tables.loose_records == 0) {
      // Every record is in an owned folder, whose files go with it: the tables are taken whole
      // and let go by the remover, so the calling thread spends nothing per record.
      DroppedTables dropped;
      dropped.records.swap(tables.records);
      dropped.contents.swap(tables.contents);
      dropped.queue.swap(tables.queue);
      try {
        if (StartOnce(tables.remover_running, RemoveWithdrawn)) {
          tables.dropped.push_back(std::move(dropped));
          ++tables.pending_removals;
          tables.removal_queued.notify_one();
        }
      } catch (const std::bad_alloc&) {
        // Let go here instead.
      }
    } else {
      tables.queue.clear();
      std::erase_if(tables.records, [&](const auto& entry) {
        const PlaceholderRecord& record = entry.second;
        // The files of an owned folder go with the folder.
        if (!record.folder->owned && record.file == FileState::kDone && !DeletePlaceholder(record))
          return false;
        tables.contents.erase(record.token);
        return true;
      });
      tables.loose_records = tables.records.size();
    }
    for (auto& [path, folder] : tables.owned) {
      const std::string_view named = std::string_view(path).substr(0, path.size() - 1);
      WithdrawnFolder withdrawn{std::move(folder), std::string(named.substr(named.rfind('/') + 1))};
      // Renamed away at once: a late open of a withdrawn file finds nothing, never a token
      // nobody knows. When it cannot be renamed it is removed under its own name, which no
      // later exposure uses.
      const std::string hidden = RandomFolderName("w-");
      const int parent_fd = OpenParent(*withdrawn.folder);
      if (parent_fd >= 0 && !hidden.empty() &&
          ::renameat2(parent_fd, withdrawn.name.c_str(), parent_fd, hidden.c_str(), RENAME_NOREPLACE) == 0)
        withdrawn.name = hidden;
      if (parent_fd >= 0) ::close(parent_fd);
      bool queued = false;
      try {
        if (StartOnce(tables.remover_running, RemoveWithdrawn)) {
          tables.removals.push_back(withdrawn);
          queued = true;
        }
      } catch (const std::bad_alloc&) {
        // Nothing was queued.
      }
      if (queued) {
        ++tables.pending_removals;
        tables.removal_queued.notify_one();
      } else {
        // Without a remover (no thread, no memory), removed at once, lock held: slow, but no
        // file of it is left for a later page to meet.
        RemoveFolder(withdrawn);
      }
    }
    tables.owned.clear();
    // Descriptors still open keep serving what they opened (a slow stream outlives its
    // page); the states of those closed behind the interceptors' back are let go.
    std::erase_if(tables.handles, [](const auto& entry) { return !StillOpen(entry.first, entry.second); });
    tables.written.notify_all();
  }
}

bool AwaitRemovals() {
  RedirectTables& tables = Redirects();
  std::unique_lock lock(tables.lock);
  if (tables.pending_removals == 0) return false;
  tables.removed.wait(lock, [&] { return tables.pending_removals == 0; });
  return true;
}

void ResetRedirects() {
  AwaitRemovals();
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  tables.queue.clear();
  tables.records.clear();
  tables.contents.clear();
  tables.handles.clear();
  tables.owned.clear();
  tables.loose_records = 0;
  tables.written.notify_all();
}

}  // namespace lumiread
