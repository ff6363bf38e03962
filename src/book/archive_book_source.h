// The book as the player reads it: a mounted archive and the book description read from it.
#pragma once

#include "book/book_source.h"

namespace lumiread {

class VfsArchive;

class ArchiveBookSource : public BookSource {
 public:
  // Both must outlive the source.
  ArchiveBookSource(VfsArchive& archive, const SettingsStore& book_info)
      : archive_(archive), book_info_(book_info) {}

  VfsArchive& archive() const { return archive_; }

  const SettingsStore& BookInfo() override { return book_info_; }
  FileBuffer ReadFile(const std::u16string& archive_path) override;
  bool ReadSettings(const std::u16string& archive_path, SettingsStore& store) override;

 private:
  VfsArchive& archive_;
  const SettingsStore& book_info_;
};

}  // namespace lumiread
