// The page-turn sound played before every move a page or movie asks for.
#pragma once

#include <map>
#include <string>

#include "book/book_source.h"
#include "book/navigation_host.h"

namespace lumiread {

class PageSound {
 public:
  PageSound(BookSource& book, NavigationHost& host) : book_(book), host_(host) {}

  // Plays the wave file named by BookInfo "page-sound". Each file is read from the archive once and
  // kept; nothing plays while closing, without the setting or when the file cannot be read.
  void Play();

 private:
  BookSource& book_;
  NavigationHost& host_;
  std::map<std::u16string, FileBuffer> cache_;  // also remembers files that could not be read
};

}  // namespace lumiread
