// A help file read in this process by chmlib, after its structure is checked: what the help
// reader program does for the player, and what the fuzz target drives. The player itself
// never reads a help file this way (see chm_help.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/help/help_error.h"

struct chmFile;

namespace lumiread {

class ChmFile {
 public:
  // Opens the help file open as fd (which stays open for chmlib to reopen it through
  // /proc/self/fd): kDamaged when its structure is unsound or chmlib cannot open it.
  static std::unique_ptr<ChmFile> Open(int fd, HelpError* error = nullptr);
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  // An object by its path inside the file ("/html/About.htm"; a missing leading '/' is added).
  std::optional<std::string> Read(std::string_view path, HelpError* error = nullptr) const;

  // The number of pages (".htm", ".html" objects), the first of them in the file's order and
  // the path of the first sitemap (".hhc"); the paths empty when there is none.
  uint64_t page_count() const { return page_count_; }
  const std::string& first_page() const { return first_page_; }
  const std::string& sitemap() const { return sitemap_; }

 private:
  explicit ChmFile(chmFile* file) : file_(file) {}

  chmFile* file_;
  uint64_t page_count_ = 0;
  std::string first_page_;
  std::string sitemap_;
};

}  // namespace lumiread
