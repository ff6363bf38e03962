/*
 * Steps page file names through their letter sequence.
 */
#include "page/page_file_name.h"

namespace lumiread {
namespace {

constexpr size_t kFirstLetter = 2;  // after "x-"
constexpr size_t kLetters = 8;

}  // namespace

std::u16string FirstPageFileName() { return u"x-" + std::u16string(kLetters, u'a') + u".htm"; }

std::u16string NextPageFileName(std::u16string name) {
  if (name.size() != FirstPageFileName().size()) return name;
  // Scans from the last letter back: "x-aaaaaazz.htm" skips both 'z', raises the 'a' before them
  // to 'b', and resets the rest, giving "x-aaaaabaa.htm".
  for (size_t i = kFirstLetter + kLetters; i-- > kFirstLetter;) {
    if (name[i] < u'a' || name[i] >= u'z') continue;
    ++name[i];
    for (size_t j = i + 1; j < kFirstLetter + kLetters; ++j) name[j] = u'a';
    break;
  }
  return name;
}

}  // namespace lumiread
