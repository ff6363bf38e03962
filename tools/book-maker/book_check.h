// The book linter: reads a book as the player would and reports what a reader would meet as a
// broken or dead page, link, move or picture, and settings the player would misread.
#pragma once

#include <string>
#include <vector>

#include "book-maker/book_image.h"

namespace lumiread {

// Every finding, in the order the book is read: settings files, links, then each contents entry.
// Errors: missing page folders, inner:// addresses naming no title, files no folder holds, settings
// files not in UTF-16 or with LF-only lines, start: addresses naming no file beside a packed book. Warnings:
// go:// moves that go nowhere from their entry, references that differ from the stored name only in letter
// case, page folders and page files nothing reaches (and entries, when the book has no contents pane),
// settings keys that look like misspelt known ones. book_folder is the folder of a packed book, against which
// start: addresses name files beside it; empty for a source folder, whose book may end up anywhere.
std::vector<Finding> CheckBook(const BookImage& image, const std::string& book_folder = {});

}  // namespace lumiread
