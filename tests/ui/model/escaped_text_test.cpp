// Percent-escaped text from books: flashvars as a movie gets them.
#include "ui/model/escaped_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lumiread {
namespace {

TEST(ReadFlashvars, EachNameAndValueIsReadAsTheTextItIs) {
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  EXPECT_EQ(ReadFlashvars("bAllowUrl=true&&b=%41+c&bad=%zz%4&=e&f&g=h=i&"), (Pairs{{u"bAllowUrl", u"true"},
                                                                                   {u"b", u"A c"},
                                                                                   {u"bad", u"%zz%4"},
                                                                                   {u"", u"e"},
                                                                                   {u"f", u""},
                                                                                   {u"g", u"h=i"}}));
  // UTF-8 where it is UTF-8, windows-1251 elsewhere, escaped or not; each field on its own.
  EXPECT_EQ(ReadFlashvars("session=\xC8\xE2\xE0\xED&swf=\xD0\x98\xD0\xB2&e=%C8%E2&u=%D0%98&n\xE0me=1"),
            (Pairs{{u"session", u"Иван"}, {u"swf", u"Ив"}, {u"e", u"Ив"}, {u"u", u"И"}, {u"nаme", u"1"}}));
  EXPECT_EQ(ReadFlashvars(""), Pairs{});
}

}  // namespace
}  // namespace lumiread
