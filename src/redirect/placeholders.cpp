#include "redirect/placeholders.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "folders/whole_file.h"
#include "redirect/redirect_state.h"
#include "vfs/archive_name.h"

namespace lumiread {
namespace {

// Replaces whatever is at path: a link there is removed, never followed, and the new
// file is created without following one (WriteWholeFile refuses links).
bool WritePlaceholder(const std::string& path, const PlaceholderToken& token) {
  ::unlink(path.c_str());
  return WriteWholeFile(path, token.data(), token.size());
}

void Register(const std::string& path, FileBuffer content, const PlaceholderToken& token) {
  auto shared = std::make_shared<const FileBuffer>(std::move(content));
  std::lock_guard lock(Redirects().lock);
  Redirects().records.push_back({path, std::move(shared), token});
}

// A placeholder that is already gone counts as deleted.
bool DeletePlaceholder(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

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
    if (!IsSafeEntryName(node->name)) continue;
    FileBuffer content;
    if (mode == ExposeMode::kEmpty) {
      content = FileBuffer::Allocate(1);
      if (content) content.data()[0] = 0;
    } else if (!node->is_folder()) {
      content = ReadNode(archive, *node);
    }
    if (!content) continue;
    PlaceholderToken token;
    if (!MakePlaceholderToken(&token)) continue;
    const std::string path = prefix + Utf16ToUtf8(node->name);
    WithdrawFile(path);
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
  Register(target_path, std::move(content), token);
  return written;
}

bool WithdrawFile(const std::string& path) {
  std::lock_guard lock(Redirects().lock);
  auto& records = Redirects().records;
  for (auto it = records.begin(); it != records.end(); ++it) {
    if (it->path != path) continue;
    if (!DeletePlaceholder(it->path)) return false;
    records.erase(it);
    return true;
  }
  return false;
}

void WithdrawAll() {
  std::lock_guard lock(Redirects().lock);
  Redirects().records.remove_if(
      [](const PlaceholderRecord& record) { return DeletePlaceholder(record.path); });
  Redirects().handles.clear();
}

void ResetRedirects() {
  std::lock_guard lock(Redirects().lock);
  Redirects().records.clear();
  Redirects().handles.clear();
}

}  // namespace lumiread
