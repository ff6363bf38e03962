// A book's compiled help file (CHM) as the help window and `lumiread-book help` read it: its
// structure checked here, its contents and pages read by the help reader program in a process
// of its own for each request (help_reader_process.h), so that chmlib meeting a hostile file
// ends only that process. A crash, a hang or a limit reached there is a damaged help file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/help/help_error.h"
#include "ui/help/help_sitemap.h"

namespace lumiread {

class BookSource;

class ChmHelp {
 public:
  // The help file at path, or held in bytes (given to the reader as an in-memory file).
  static std::unique_ptr<ChmHelp> Open(const std::string& path, HelpError* error = nullptr);
  static std::unique_ptr<ChmHelp> OpenBytes(std::string_view bytes, HelpError* error = nullptr);
  ~ChmHelp();
  ChmHelp(const ChmHelp&) = delete;
  ChmHelp& operator=(const ChmHelp&) = delete;

  // A page by its path inside the file ("/html/About.htm"; a missing leading '/' is added),
  // at most kMaxHelpObject bytes.
  std::optional<std::string> Read(std::string_view path, HelpError* error = nullptr) const;
  // The table of contents from the file's first ".hhc" sitemap; empty without one.
  const std::vector<HelpTopic>& contents() const { return contents_; }
  // The number of pages (".htm", ".html" objects) in the file.
  uint64_t page_count() const { return page_count_; }
  // The page shown without a page named: the first entry of the contents with a page, else
  // the first page in the file, else empty.
  std::string DefaultPage() const;

 private:
  // Takes fd (the file held open: every request reads the file that was checked).
  static std::unique_ptr<ChmHelp> OpenDescriptor(int fd, HelpError* error);
  explicit ChmHelp(int fd) : fd_(fd) {}

  int fd_;
  std::vector<HelpTopic> contents_;
  uint64_t page_count_ = 0;
  std::string first_page_;
};

// The book's help file: "/help/" and the book's "help-file" (default "ru.chm") as a plain file
// name (HelpFileName); empty when the book names no plain file name.
std::string BookHelpFileName(BookSource& book);
// Whether the book holds that file (read, not checked).
bool BookHasHelpFile(BookSource& book);
// That file opened as the help window opens it; kNotFound when the book names none or lacks it.
std::unique_ptr<ChmHelp> OpenBookHelp(BookSource& book, HelpError* error = nullptr);

}  // namespace lumiread
