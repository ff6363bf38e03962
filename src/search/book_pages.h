// The pages of a book as the search indexes them: each contents entry copied out of the tree
// (so that a background thread never touches the window's objects), and the text its page
// shows, built the way page assembly builds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "book/content_tree.h"
#include "search/search_error.h"

namespace lumiread {

class VfsArchive;

struct BookPage {
  int32_t index = 0;             // the entry's running number: ContentTree::nodes()[index]
  std::u16string title;          // shown in the tree
  std::u16string title_path;     // "/" + each title from the top level down
  std::u16string folders;        // the contents line's page folders, unparsed
  std::u16string common_folder;  // the shared template's folder; empty without one
  std::u16string replace;        // the shared template's replace rules
};

// Every entry of the tree in index order.
std::vector<BookPage> ListBookPages(const ContentTree& tree);

// The text the reader sees on the entry's page: its HTML found as page assembly finds it (the
// large field's "data2.htm" first, since that is how the player starts), the shared
// template's rules applied with the page's and the template's files as the run folder would
// hold them, then the visible text in the page's own code page. Movie pages show no HTML
// text: empty. Empty also for a page without HTML and for a page that cannot be built, with
// *error saying why (kDamaged: its files could not be read; kTooLarge; kNoMemory). The stored
// answer of the reader is no part of the book's text and is left out. book_info is the book's
// description ("bgpage", "menu-pipkin", "pipkin" reach the page); safe to call from any
// thread while nobody changes book_info.
std::u16string ReadPageText(VfsArchive& archive, const SettingsStore& book_info, const BookPage& page,
                            SearchError* error = nullptr);

}  // namespace lumiread
