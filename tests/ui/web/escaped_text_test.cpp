// Percent-escaped text from books: flashvars as a movie gets them, addresses as pages wrote them.
#include "ui/web/escaped_text.h"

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

TEST(DecodeUtf8Escapes, UndoesOnlyTheEncodingOfTextBeyondAscii) {
  struct Case {
    const char16_t* address;
    const char16_t* decoded;
  } const cases[] = {
      {u"inner://%D0%93%D0%BB%D0%B0%D0%B2%D0%B0/x", u"inner://Глава/x"},
      {u"inner://Chapter%202/Task%23x%2B", u"inner://Chapter%202/Task%23x%2B"},  // ASCII stays
      {u"go://%d1%91%F0%9F%98%80", u"go://ё😀"},
      {u"a%D0", u"a%D0"},                                            // cut short
      {u"a%D0%41%D0%B0", u"a%D0%41а"},                               // no continuation byte
      {u"a%C0%80%E0%80%80%ED%A0%80", u"a%C0%80%E0%80%80%ED%A0%80"},  // overlong, surrogate
      {u"a%E2%82", u"a%E2%82"},
      {u"%%D0%B0%zz", u"%а%zz"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8Escapes(c.address), c.decoded);
}

}  // namespace
}  // namespace lumiread
