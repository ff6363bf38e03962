// The book as the player reads it: the mounted book archive and the process-wide BookInfo.
#pragma once

#include "book/book_source.h"

namespace lumiread {

class ArchiveBookSource : public BookSource {
 public:
  const SettingsStore& BookInfo() override;
  FileBuffer ReadFile(const std::u16string& archivePath) override;
  bool ReadSettings(const std::u16string& archivePath, SettingsStore& store) override;
};

}  // namespace lumiread
