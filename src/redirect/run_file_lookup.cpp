/*
 * Resolves a page's reference to a file that stays inside the run folder. FindRunFile turns '\\'
 * into '/' and hands the name to FindExactly twice: first as written, then Unicode lower-cased.
 * FindExactly first checks the lexically normalised path against the folder. It then resolves
 * symbolic links with canonical and checks again against the folder's own resolved path. A name
 * that cannot be resolved on disk is still found when IsExposed accepts it. RunFolderRelativePath
 * does only the lexical half.
 */
#include "redirect/run_file_lookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "redirect/placeholders.h"
#include "text/case_fold.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

// path is the folder or lies below it.
bool IsWithin(const std::string& path, const std::string& folder_with_slash) {
  // The appended '/' lets the folder itself match while rejecting a sibling: "/run" gives "/run/"
  // and matches "/run/", but "/runx/a" gives "/runx/a/" and does not.
  return (path + '/').starts_with(folder_with_slash);
}

std::string WithSlash(std::string folder) {
  if (!folder.ends_with('/')) folder += '/';
  return folder;
}

RunFileLookup FindExactly(const std::string& folder, const std::string& relative, std::string* path) {
  const std::string candidate = fs::path(folder + relative).lexically_normal().string();
  // This lexical check turns ".." that climbs out of the folder into kDenied before the file
  // system is touched.
  if (!IsWithin(candidate, folder)) return RunFileLookup::kDenied;
  std::error_code error;
  // The folder is resolved too, so that a run folder reached through a link still compares equal
  // to the resolved candidate.
  const fs::path real_folder = fs::canonical(folder, error);
  if (error) return RunFileLookup::kNotFound;
  const fs::path real = fs::canonical(candidate, error);
  // canonical fails when the candidate does not exist on disk.
  if (error) {
    // A page file whose placeholder is still being written is served from its record.
    if (!IsExposed(candidate)) return RunFileLookup::kNotFound;
    *path = candidate;
    return RunFileLookup::kFound;
  }
  // A link inside the folder that points outside it lands here as kDenied.
  if (!IsWithin(real.string(), WithSlash(real_folder.string()))) return RunFileLookup::kDenied;
  if (!fs::is_regular_file(real, error)) return RunFileLookup::kNotFound;
  *path = real.string();
  return RunFileLookup::kFound;
}

}  // namespace

RunFileLookup FindRunFile(const std::string& run_folder, std::string_view reference, std::string* path) {
  // A NUL would silently cut the path short in the system calls beneath, so it is refused
  // outright.
  if (reference.find('\0') != std::string_view::npos) return RunFileLookup::kDenied;
  const std::string folder = WithSlash(run_folder);
  std::string relative(reference);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const RunFileLookup as_written = FindExactly(folder, relative, path);
  // kFound and kDenied end the lookup; only kNotFound goes on to the lower-cased form.
  if (as_written != RunFileLookup::kNotFound) return as_written;
  const std::string lowered = Utf16ToUtf8(LowerCase(Utf8ToUtf16(relative)));
  // An already lower-case name would only repeat the same lookup.
  if (lowered == relative) return RunFileLookup::kNotFound;
  return FindExactly(folder, lowered, path);
}

std::optional<std::string> RunFolderRelativePath(const std::string& run_folder, const std::string& path) {
  const std::string folder = WithSlash(run_folder);
  const std::string normal = fs::path(path).lexically_normal().string();
  if (!IsWithin(normal, folder)) return std::nullopt;
  // The size minus one keeps the folder's trailing slash: with folder "/run/" and path
  // "/run/a/b.png" this gives "/a/b.png".
  return normal.substr(folder.size() - 1);
}

}  // namespace lumiread
