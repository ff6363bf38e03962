// The book linter: reads a book as the player would and reports what a reader would meet as a
// broken or dead page, link, move or picture, and settings the player would misread.
#pragma once

#include <vector>

#include "book-maker/book_image.h"

namespace lumiread {

// Every finding, in the order the book is read: settings files, links, then each contents entry.
// Errors: missing page folders, inner:// addresses naming no title, files no folder holds, settings
// files not in UTF-16 or with LF-only lines. Warnings: go:// moves that go nowhere from their
// entry, references that differ from the stored name only in letter case, page folders and page
// files nothing reaches (and entries, when the book has no contents pane), settings keys that
// look like misspelt known ones.
std::vector<Finding> CheckBook(const BookImage& image);

}  // namespace lumiread
