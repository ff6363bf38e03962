/*
 * Serves the book model from the mounted archive, converting UTF-16 archive paths to the UTF-8
 * that the archive calls take, and returns the description store given at construction.
 */
#include "book/archive_book_source.h"

#include "app/book_stores.h"
#include "text/text_codec.h"
#include "vfs/archive.h"

namespace lumiread {

FileBuffer ArchiveBookSource::ReadFile(const std::u16string& archive_path) {
  return ReadArchiveFile(archive_, Utf16ToUtf8(archive_path));
}

bool ArchiveBookSource::ReadSettings(const std::u16string& archive_path, SettingsStore& store) {
  return LoadFromArchive(store, &archive_, Utf16ToUtf8(archive_path));
}

}  // namespace lumiread
