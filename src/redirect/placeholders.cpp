#include "redirect/placeholders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "folders/whole_file.h"
#include "redirect/redirect_state.h"
#include "vfs/archive_name.h"

namespace lumiread {
namespace {

// Creates the placeholder exclusively, so nothing planted at the path is opened or
// followed; whatever is there (a link, an earlier placeholder) is removed and the
// creation tried once more. Trying first spares a fresh folder one lookup per file.
bool WritePlaceholder(const std::string& path, const PlaceholderToken& token) {
  FoldersError error = FoldersError::kNone;
  if (WriteNewFile(path, token.data(), token.size(), &error)) return true;
  if (error != FoldersError::kExists) return false;
  ::unlink(path.c_str());
  return WriteNewFile(path, token.data(), token.size());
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

// Registers content for path, replacing the record an earlier exposure made there.
void Register(const std::string& path, std::shared_ptr<ExposedContent> shared,
              const PlaceholderToken& token) {
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  auto [it, inserted] = tables.records.try_emplace(path);
  if (!inserted) tables.contents.erase(it->second.token);
  tables.contents.insert_or_assign(token, shared);
  it->second = {std::move(shared), token};
}

// A placeholder that is already gone counts as deleted.
bool DeletePlaceholder(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// Whether the state still describes an open descriptor on the file it was made for.
bool StillOpen(int fd, const HandleState& state) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && status.st_dev == state.device && status.st_ino == state.inode;
}

}  // namespace

RedirectTables& Redirects() {
  // Never destroyed: interceptors may still run on other threads while the process exits.
  static RedirectTables* tables = new RedirectTables;
  return *tables;
}

std::mutex& RedirectLock() { return Redirects().lock; }

size_t ExposeFolder(VfsArchive& archive, std::string_view archive_folder, const std::string& target_folder,
                    ExposeMode mode) {
  VfsNode* folder = FindNode(archive, nullptr, archive_folder);
  if (folder == nullptr || !folder->is_folder()) return 0;
  const std::string prefix = target_folder.ends_with('/') ? target_folder : target_folder + '/';
  size_t registered = 0;
  for (VfsNode* node = folder->first_child; node != nullptr; node = node->next_sibling) {
    if (!IsSafeEntryName(node->name) || (mode == ExposeMode::kContent && node->is_folder())) continue;
    // Content is decoded when a descriptor first needs it, so exposing costs the same
    // whatever the size of the files.
    std::shared_ptr<ExposedContent> content =
        mode == ExposeMode::kEmpty ? ZeroByte() : std::make_shared<ExposedContent>(archive, *node);
    PlaceholderToken token;
    if (!MakePlaceholderToken(&token)) continue;
    const std::string path = prefix + Utf16ToUtf8(node->name);
    WritePlaceholder(path, token);
    Register(path, std::move(content), token);
    ++registered;
  }
  return registered;
}

bool ExposeBuffer(const std::string& target_path, FileBuffer content) {
  PlaceholderToken token;
  if (!MakePlaceholderToken(&token)) return false;
  const bool written = WritePlaceholder(target_path, token);
  Register(target_path,
           std::make_shared<ExposedContent>(std::make_shared<const FileBuffer>(std::move(content))), token);
  return written;
}

bool WithdrawFile(const std::string& path) {
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  const auto it = tables.records.find(path);
  if (it == tables.records.end() || !DeletePlaceholder(path)) return false;
  tables.contents.erase(it->second.token);
  tables.records.erase(it);
  return true;
}

void WithdrawAll() {
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  std::erase_if(tables.records, [&](const auto& entry) {
    if (!DeletePlaceholder(entry.first)) return false;
    tables.contents.erase(entry.second.token);
    return true;
  });
  // Descriptors still open keep serving what they opened (a slow stream outlives its
  // page); the states of those closed behind the interceptors' back are let go.
  std::erase_if(tables.handles, [](const auto& entry) { return !StillOpen(entry.first, entry.second); });
}

void ResetRedirects() {
  std::lock_guard lock(Redirects().lock);
  Redirects().records.clear();
  Redirects().contents.clear();
  Redirects().handles.clear();
}

}  // namespace lumiread
