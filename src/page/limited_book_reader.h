// The book's files as one page assembly reads them: a file recorded larger than the page limit
// is refused before it is decoded, and the first reason an existing file could not be read is
// kept, so that the page can say so instead of showing nothing.
#pragma once

#include <string>

#include "book/book_source.h"
#include "page/page_state.h"
#include "vfs/archive.h"

namespace lumiread {

class LimitedBookReader : public BookSource {
 public:
  // BookInfo and ReadSettings come from book; files from archive, which book reads too.
  LimitedBookReader(VfsArchive& archive, BookSource& book) : archive_(archive), book_(book) {}

  const SettingsStore& BookInfo() override { return book_.BookInfo(); }
  // Invalid when missing, a folder, over kTemplateSizeLimit, damaged or out of memory; only a
  // missing file or a folder leaves error() alone.
  FileBuffer ReadFile(const std::u16string& archive_path) override;
  bool ReadSettings(const std::u16string& archive_path, SettingsStore& store) override {
    return book_.ReadSettings(archive_path, store);
  }

  // kNone, or why the first file that exists could not be read.
  PageError error() const { return error_; }

 private:
  VfsArchive& archive_;
  BookSource& book_;
  PageError error_ = PageError::kNone;
};

}  // namespace lumiread
