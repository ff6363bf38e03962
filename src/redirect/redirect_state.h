// The redirection's shared tables (internal to this folder): the exposed placeholder
// records and the state of every file descriptor an intercepted call has seen.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/file_buffer.h"
#include "redirect/placeholder_token.h"

namespace lumiread {

// One exposed file. Its content never changes once registered; descriptors that
// serve it share it, so it outlives a withdrawal while they are open.
struct PlaceholderRecord {
  std::string path;
  std::shared_ptr<const FileBuffer> content;
  PlaceholderToken token;
};

// What is known about one descriptor. The identity of the file it was opened on
// (device, inode, modification time) guards against a descriptor number that was
// closed behind the interceptors' back and handed out again for another file.
struct HandleState {
  std::shared_ptr<const FileBuffer> content;  // null: not redirected
  uint64_t position = 0;                      // never beyond the content's size
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
};

struct RedirectTables {
  std::mutex lock;
  std::list<PlaceholderRecord> records;  // in the order they were added
  std::unordered_map<int, HandleState> handles;
};

RedirectTables& Redirects();

}  // namespace lumiread
