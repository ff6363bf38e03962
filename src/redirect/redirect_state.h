// The redirection's shared tables (internal to this folder): the exposed placeholder
// records and the state of every file descriptor an intercepted call has seen.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_buffer.h"
#include "redirect/placeholder_token.h"

namespace lumiread {

// One exposed file. Its content never changes once registered; descriptors that
// serve it share it, so it outlives a withdrawal while they are open.
struct PlaceholderRecord {
  std::shared_ptr<const FileBuffer> content;
  PlaceholderToken token;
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
  std::shared_ptr<const FileBuffer> content;  // null: not redirected
  uint64_t position = 0;                      // never beyond the content's size
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
};

// Both indexes are hashed so that exposing and withdrawing a folder of N files, and
// probing a descriptor, cost the same whatever the number of records.
struct RedirectTables {
  std::mutex lock;
  std::unordered_map<std::string, PlaceholderRecord> records;  // by placeholder path
  std::unordered_map<PlaceholderToken, std::shared_ptr<const FileBuffer>, TokenHash> contents;  // by token
  std::unordered_map<int, HandleState> handles;
};

RedirectTables& Redirects();

}  // namespace lumiread
