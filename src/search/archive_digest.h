// What identifies a book's content: the key its search index is stored under.
#pragma once

#include <string>

namespace lumiread {

class VfsArchive;

// 64 lower-case hex digits of SHA-256 over the archive's whole directory: every name, size,
// position and check value, folders included, in directory order. Each entry's check value
// covers its content, so a book whose files change gets another digest, while nothing but
// the directory (already in memory) is read: it costs microseconds per entry.
std::string ArchiveContentDigest(const VfsArchive& archive);

}  // namespace lumiread
