/*
 * Opens a help file with chmlib once ChmStructureIsSound has passed, and serves its objects by
 * path. Open checks the descriptor, has chmlib reopen it by path, then enumerates every object
 * once. During that pass it counts the pages and keeps the first page and the first sitemap, so
 * the accessors need no further library calls. Read resolves one object and copies all of its
 * bytes, with a size check done before any allocation.
 */
#include "ui/help/chm_file.h"

#include <chm_lib.h>

#include <new>
#include <utility>

#include "ui/help/chm_check.h"
#include "ui/help/help_sitemap.h"

namespace lumiread {
namespace {

// Filled by CollectObject in chmlib's enumeration order while Open enumerates the file.
struct Objects {
  uint64_t page_count = 0;
  std::string first_page;
  std::string sitemap;
};

int CollectObject(chmFile*, chmUnitInfo* unit, void* context) {
  auto& objects = *static_cast<Objects*>(context);
  const std::string_view path(unit->path);
  if (IsHelpPagePath(path)) {
    // Only the first page is kept: for pages a.htm and b.htm the count ends at 2 and first_page is
    // a.htm.
    if (objects.page_count++ == 0) objects.first_page = path;
  } else if (IsSitemapPath(path) && objects.sitemap.empty()) {
    objects.sitemap = path;
  }
  // Enumeration always continues, so every object is counted.
  return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

std::unique_ptr<ChmFile> ChmFile::Open(int fd, HelpError* error) {
  if (!ChmStructureIsSound(fd)) {
    SetError(error, HelpError::kDamaged);
    return nullptr;
  }
  // chmlib opens by name, so the descriptor is reached through /proc/self/fd and must stay open.
  chmFile* file = chm_open(("/proc/self/fd/" + std::to_string(fd)).c_str());
  if (file == nullptr) {
    SetError(error, HelpError::kDamaged);
    return nullptr;
  }
  // From here the destructor owns file and closes it with chm_close.
  std::unique_ptr<ChmFile> help(new (std::nothrow) ChmFile(file));
  if (!help) {
    chm_close(file);
    SetError(error, HelpError::kOutOfMemory);
    return nullptr;
  }
  Objects objects;
  chm_enumerate(file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectObject, &objects);
  help->page_count_ = objects.page_count;
  help->first_page_ = std::move(objects.first_page);
  help->sitemap_ = std::move(objects.sitemap);
  return help;
}

ChmFile::~ChmFile() { chm_close(file_); }

std::optional<std::string> ChmFile::Read(std::string_view path, HelpError* error) const {
  std::string object(path);
  // "html/a.htm" becomes "/html/a.htm", and an empty path becomes "/".
  if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
  chmUnitInfo unit{};
  if (chm_resolve_object(file_, object.c_str(), &unit) != CHM_RESOLVE_SUCCESS) {
    SetError(error, HelpError::kNotFound);
    return std::nullopt;
  }
  // Checked before resize, so a hostile length never allocates more than kMaxHelpObject (64 MiB).
  if (unit.length > kMaxHelpObject) {
    SetError(error, HelpError::kTooLarge);
    return std::nullopt;
  }
  std::string bytes;
  try {
    bytes.resize(static_cast<size_t>(unit.length));
  } catch (const std::bad_alloc&) {
    SetError(error, HelpError::kOutOfMemory);
    return std::nullopt;
  }
  // A zero-length object returns empty bytes without a retrieve call.
  if (unit.length == 0) return bytes;
  const LONGINT64 read = chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                             static_cast<LONGINT64>(unit.length));
  // A short read counts as damage and not as a partial page.
  if (read != static_cast<LONGINT64>(unit.length)) {
    SetError(error, HelpError::kDamaged);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace lumiread
