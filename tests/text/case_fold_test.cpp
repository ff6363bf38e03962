/*
 * Checks in-place UTF-16 lowercasing on Latin, Cyrillic, Greek and accented letters, with digits,
 * punctuation and surrogate pairs left unchanged. It also checks the UTF-8 and UTF-16 converters
 * on round trips and on malformed input, where each bad sequence becomes U+FFFD rather than a
 * character.
 */
#include "text/case_fold.h"

#include <gtest/gtest.h>

#include "text/text_codec.h"

namespace lumiread {
namespace {

TEST(CaseFoldTest, LowersLettersAndKeepsSurrogates) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"Book/INFO.TXT", u"book/info.txt"},
      {u"КНИГА Ёжик ЇЄІ", u"книга ёжик їєі"},
      {u"ΑΒΓ", u"αβγ"},
      {u"123-_ äÖ", u"123-_ äö"},
      {std::u16string(u"\xD83D\xDE00"), std::u16string(u"\xD83D\xDE00")},  // surrogates stay
  };
  for (Case& c : cases) {
    std::u16string text = c.in;
    LowerUtf16(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(Utf8Test, RoundTripAndInvalidBytes) {
  EXPECT_EQ(Utf8ToUtf16("книга/😀.txt"), u"книга/😀.txt");
  EXPECT_EQ(Utf16ToUtf8(u"книга/😀.txt"), "книга/😀.txt");
  EXPECT_EQ(Utf8ToUtf16("a\xC0\xAF"
                        "b"),
            u"a\uFFFD\uFFFDb");                       // overlong '/' is no separator
  EXPECT_EQ(Utf8ToUtf16("\xE0\x80\xAF"), u"\uFFFD");  // overlong three-byte form
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("x\xE2\x82"), u"x\uFFFD");    // truncated at the end
  // A lone high surrogate in UTF-16 becomes the three-byte UTF-8 form of U+FFFD, not an encoded
  // surrogate.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lumiread
