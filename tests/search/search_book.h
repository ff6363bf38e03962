// Books for the search tests: the sample book as the build makes it, and small books packed by
// the archive writer from readable text, opened with their contents as the player opens them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/book_stores.h"
#include "book/archive_book_source.h"
#include "book/content_tree.h"
#include "support/book_image.h"
#include "text/text_codec.h"
#include "vfs/archive.h"

namespace lumiread::search_test {

using testing::BookText;

// The archive, its description and its contents, as the player holds them.
struct OpenedBook {
  std::unique_ptr<VfsArchive> archive;
  SettingsStore info;
  ContentTree tree;
};

inline std::unique_ptr<OpenedBook> OpenBook(const std::string& path) {
  auto book = std::make_unique<OpenedBook>();
  book->archive = OpenBookArchive(path, *ArchiveKey::BuiltIn());
  if (book->archive == nullptr) return nullptr;
  LoadFromArchive(book->info, book->archive.get(), "/book/info.txt");
  ArchiveBookSource source(*book->archive, book->info);
  if (!book->tree.Load(source, nullptr)) return nullptr;
  return book;
}

// A book of one folder per entry, each with a "data.htm" of the given windows-1251 bytes.
struct Page {
  std::u16string title;
  std::string html;
};
inline bool WritePagesBook(const std::string& path, const std::vector<Page>& pages,
                           const std::u16string& info = u"disktitle=Search\r\n") {
  ArchiveWriter w;
  std::u16string contents;
  for (size_t i = 0; i < pages.size(); ++i)
    contents += u"0\tnone\t" + pages[i].title + u"\tp" + Utf8ToUtf16(std::to_string(i)) + u"/\r\n";
  w.OpenFolder(u"book");
  w.AddFile(u"info.txt", BookText(info));
  w.AddFile(u"content.txt", BookText(contents));
  w.OpenFolder(u"data");
  for (size_t i = 0; i < pages.size(); ++i) {
    w.OpenFolder(u"p" + Utf8ToUtf16(std::to_string(i)));
    w.AddFile(u"data.htm", pages[i].html);
    w.CloseFolder();
  }
  w.CloseFolder();
  w.CloseFolder();
  std::string error;
  return testing::WriteBook(w, path, &error);
}

}  // namespace lumiread::search_test
