#include "book/archive_book_source.h"

#include "app/book_stores.h"
#include "text/text_codec.h"
#include "vfs/book_archive.h"

namespace lumiread {

const SettingsStore& ArchiveBookSource::BookInfo() { return GetBookInfo(); }

FileBuffer ArchiveBookSource::ReadFile(const std::u16string& archivePath) {
  VfsArchive* archive = GetBookArchive();
  if (archive == nullptr) return {};
  return ReadArchiveFile(*archive, Utf16ToUtf8(archivePath));
}

bool ArchiveBookSource::ReadSettings(const std::u16string& archivePath, SettingsStore& store) {
  return LoadFromArchive(store, GetBookArchive(), Utf16ToUtf8(archivePath)) == 0;
}

}  // namespace lumiread
