// The redirection's shared tables (internal to this folder): the exposed placeholder
// records and the state of every file descriptor an intercepted call has seen.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "redirect/content_cursor.h"
#include "redirect/exposed_content.h"
#include "redirect/placeholder_token.h"

namespace lumiread {

// A folder placeholders are written in, held open while records or queued writes in
// it need it, so each file is created and deleted relative to it.
struct PlaceholderFolder {
  explicit PlaceholderFolder(int descriptor, bool made_here = false) : fd(descriptor), owned(made_here) {}
  ~PlaceholderFolder() {
    if (fd >= 0) ::close(fd);
  }
  PlaceholderFolder(const PlaceholderFolder&) = delete;
  PlaceholderFolder& operator=(const PlaceholderFolder&) = delete;
  const int fd;
  // Made by MakeExposureFolder: a withdrawal takes it whole instead of file by file, renaming
  // and removing it in the folder its ".." names.
  const bool owned;
};

// An owned folder a withdrawal handed to the remover, under the name it was renamed to.
struct WithdrawnFolder {
  std::shared_ptr<const PlaceholderFolder> folder;
  std::string name;
};

enum class FileState : uint8_t {
  kQueued,  // waits for the background writer
  kDone,    // written, or the writing failed (then nothing opens as it)
};

// One exposed file. Descriptors that serve it share its content, so the content
// outlives a withdrawal while they are open.
struct PlaceholderRecord {
  std::shared_ptr<ExposedContent> content;
  PlaceholderToken token;
  std::shared_ptr<const PlaceholderFolder> folder;
  std::string name;  // within the folder
  FileState file = FileState::kDone;
};

struct TokenHash {
  size_t operator()(const PlaceholderToken& token) const {
    return std::hash<std::string_view>()(std::string_view(token.data(), token.size()));
  }
};

// What is known about one descriptor. The identity of the file it was opened on
// (device, inode, modification time) guards against a descriptor number that was
// closed behind the interceptors' back and handed out again for another file.
struct HandleState {
  std::shared_ptr<ExposedContent> source;  // null: not redirected
  ContentCursor cursor;                    // its content is null until the source is loaded
  uint64_t start = 0;                      // the file position when identified
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
};

using RecordTable = std::unordered_map<std::string, PlaceholderRecord>;  // by path
using ContentTable =
    std::unordered_map<PlaceholderToken, std::shared_ptr<ExposedContent>, TokenHash>;  // by token

// The tables a withdrawal took whole (every record was in an owned folder): let go by the
// remover instead of record by record on the withdrawing thread.
struct DroppedTables {
  RecordTable records;
  ContentTable contents;
  std::deque<std::string> queue;
};

// Both indexes are hashed so that exposing and withdrawing a folder of N files, and
// probing a descriptor, cost the same whatever the number of records.
struct RedirectTables {
  std::mutex lock;
  RecordTable records;
  ContentTable contents;
  size_t loose_records = 0;  // records in folders MakeExposureFolder did not make
  std::unordered_map<int, HandleState> handles;
  // Paths whose records wait for their file, oldest first; a path whose record is gone
  // or written meanwhile is skipped.
  std::deque<std::string> queue;
  bool writer_running = false;
  std::condition_variable queued;   // the queue got a path
  std::condition_variable written;  // the queue ran empty
  // Placeholder files written so far (bumped with the lock held, after the file is whole).
  // An open that found no file compares it before and after waiting for the queue: the
  // file may have been written, or replaced, just while it looked.
  std::atomic<uint64_t> placeholder_writes{0};
  // The folders MakeExposureFolder made and no withdrawal has taken yet, by path (ending in '/').
  std::unordered_map<std::string, std::shared_ptr<const PlaceholderFolder>> owned;
  // Withdrawn folders the remover has yet to empty and remove, oldest first, and tables it has
  // yet to let go (before any folder); pending_removals counts both and what it works on.
  std::deque<WithdrawnFolder> removals;
  std::deque<DroppedTables> dropped;
  size_t pending_removals = 0;
  bool remover_running = false;
  std::condition_variable removal_queued;  // removals or dropped got an entry
  std::condition_variable removed;         // pending_removals fell to zero
};

RedirectTables& Redirects();

}  // namespace lumiread
