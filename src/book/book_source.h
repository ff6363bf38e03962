// Where the book model reads the book from: the mounted archive in the program, fixtures in tests.
#pragma once

#include <string>

#include "app/settings_store.h"
#include "platform/file_buffer.h"

namespace lumiread {

class BookSource {
 public:
  virtual ~BookSource() = default;
  // The book's description ("/book/info2.txt" merged with "/book/info.txt").
  virtual const SettingsStore& BookInfo() = 0;
  // A whole file of the archive by its archive path ("/book/content.txt"); invalid when missing.
  virtual FileBuffer ReadFile(const std::u16string& archive_path) = 0;
  // Parses a settings file of the archive into store; false (store unchanged) when missing.
  virtual bool ReadSettings(const std::u16string& archive_path, SettingsStore& store) = 0;
};

}  // namespace lumiread
