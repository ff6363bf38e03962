/*
 * Checks the text codecs against glibc's iconv: windows-1251 to UTF-16 and back for every byte,
 * UTF-8 both ways including malformed input, and UTF-16LE bytes. It also checks the windows-1251
 * to UTF-8 conversion for movies, which writes into a caller's buffer. That conversion keeps
 * ASCII, Cyrillic and two punctuation bytes, turns any other byte into a space, stops at the first
 * zero byte and never cuts a character at the buffer's end.
 */
#include "text/text_codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <optional>
#include <string>

namespace lumiread {
namespace {

// glibc's converter, the reference: nullopt when it refuses the input.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // The buffer holds four bytes per input byte plus eight and is converted in one call. If it were
  // too small, iconv would return -1 and this would give nullopt. On success the buffer is cut to
  // what iconv wrote.
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

// Produces the UTF-16LE bytes that iconv gives, so the two results compare as plain strings.
std::string Bytes(const std::u16string& s) { return EncodeUtf16Le(s); }

TEST(Cp1251Test, MatchesIconvForEveryDefinedByte) {
  for (int b = 0; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    std::optional<std::string> reference = Iconv("UTF-16LE", "CP1251", byte);
    // iconv refuses 0x98, yet the decoder maps it to U+0098, which lets every byte round-trip in
    // the next test.
    if (b == 0x98) {
      EXPECT_FALSE(reference) << "0x98 is undefined in windows-1251";
      EXPECT_EQ(Cp1251ToUtf16(byte), u"\u0098");
      continue;
    }
    ASSERT_TRUE(reference) << b;
    EXPECT_EQ(Bytes(Cp1251ToUtf16(byte)), *reference) << "byte " << b;
    // And back: glibc's UTF-16 to windows-1251 gives the same byte as ours.
    EXPECT_EQ(Iconv("CP1251", "UTF-16LE", *reference), Utf16ToCp1251(Cp1251ToUtf16(byte))) << b;
  }
}

// All 256 bytes, 0x98 included, must come back unchanged after a trip to UTF-16 and back.
TEST(Cp1251Test, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(all)), all);
}

TEST(Cp1251Test, CharactersWithoutAFormBecomeQuestionMarks) {
  // Ё, ж and the euro sign keep their one-byte forms, while characters without a windows-1251 form
  // become '?'.
  EXPECT_EQ(Utf16ToCp1251(u"Ёж €"), "\xA8\xE6 \x88");
  EXPECT_EQ(Utf16ToCp1251(u"a\u4E2Db\u00E9"), "a?b?");
  EXPECT_EQ(Utf16ToCp1251(std::u16string(1, char16_t{0xD83D})), "?");  // lone surrogate
}

TEST(Utf8Test, ValidTextMatchesIconvBothWays) {
  const std::string utf8 = "plain, Кириллица, Ґґ, €, 中文, \xF0\x9F\x98\x80 end";
  std::optional<std::string> utf16 = Iconv("UTF-16LE", "UTF-8", utf8);
  ASSERT_TRUE(utf16);
  EXPECT_EQ(Bytes(Utf8ToUtf16(utf8)), *utf16);
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
}

TEST(Utf8Test, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"a\x80z", u"a\uFFFDz"},          // stray continuation byte
      {"a\xE2\x82z", u"a\uFFFDz"},      // cut short
      {"a\xE2\x82", u"a\uFFFD"},        // cut short at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD"},      // overlong, three bytes
      {"\xED\xA0\x80", u"\uFFFD"},      // surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
      {"\xFF", u"\uFFFD"},              // never a lead byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_FALSE(IsUtf8(c.in)) << c.in;
  }
  EXPECT_TRUE(IsUtf8("plain, Кириллица, \xF0\x9F\x98\x80, and a real \xEF\xBF\xBD"));
  EXPECT_EQ(Utf16ToUtf8(u"a" + std::u16string(1, char16_t{0xDC00}) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(Utf16LeTest, DecodesPairsAndIgnoresAnOddLastByte) {
  const uint8_t bytes[] = {'a', 0, 0x16, 0x04, 'z'};
  // Bytes are read as little-endian pairs: 'a',0 gives 'a' and 0x16,0x04 gives U+0416. The odd
  // trailing 'z' is dropped.
  EXPECT_EQ(DecodeUtf16Le(bytes, sizeof bytes), u"aЖ");
  EXPECT_EQ(EncodeUtf16Le(u"aЖ"), std::string("a\0\x16\x04", 4));
}

TEST(MovieTextTest, ConvertsEachByteAsMoviesExpect) {
  for (int b = 1; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    std::string converted = Cp1251ToMovieUtf8(byte);
    std::u16string unit = Cp1251ToUtf16(byte);
    bool cyrillic = unit[0] >= 0x0400 && unit[0] <= 0x04FF;
    // Bytes below 0x80, bytes that decode to U+0400..U+04FF, and 0x85 and 0x96 must match iconv's
    // UTF-8. Every other byte becomes one space.
    if (b < 0x80 || cyrillic || b == 0x85 || b == 0x96) {
      EXPECT_EQ(converted, Iconv("UTF-8", "CP1251", byte)) << b;
    } else {
      EXPECT_EQ(converted, " ") << b;
    }
    // For example, bytes 0xC0..0xEF become 0xD0 followed by b - 0x30, so 0xC0 gives D0 90. Bytes
    // 0xF0..0xFF become 0xD1 followed by b - 0x70, so 0xF0 gives D1 80.
    if (b >= 0xC0 && b <= 0xEF) {
      EXPECT_EQ(converted, std::string({'\xD0', static_cast<char>(b - 0x30)}));
    }
    if (b >= 0xF0) {
      EXPECT_EQ(converted, std::string({'\xD1', static_cast<char>(b - 0x70)}));
    }
  }
  EXPECT_EQ(Cp1251ToMovieUtf8("\xA8\xB8\x80\x90\xA1\xA2\xAF\xBF"), "ЁёЂђЎўЇї");
  EXPECT_EQ(Cp1251ToMovieUtf8("\x96\x85\x97\x88\x98\xAB"), "–…    ");
}

TEST(MovieTextTest, NeverWritesPastTheCapacityNorPartOfACharacter) {
  const std::string text =
      "\xDF"
      "a\x85";  // "Я" (2 bytes), "a", "…" (3 bytes): 6 bytes in all
  // With no buffer, the call only returns the full UTF-8 length, here 6.
  EXPECT_EQ(Cp1251ToMovieUtf8(text, nullptr, 0), 6u);
  struct Case {
    size_t capacity;
    std::string written;
  } cases[] = {{1, ""}, {2, ""}, {3, "Я"}, {4, "Яa"}, {6, "Яa"}, {7, "Яa…"}, {20, "Яa…"}};
  for (const Case& c : cases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    size_t n = Cp1251ToMovieUtf8(text, buffer, c.capacity);
    EXPECT_EQ(n, c.written.size()) << c.capacity;
    EXPECT_EQ(std::string(buffer, n), c.written) << c.capacity;
    EXPECT_EQ(buffer[n], '\0');
    // Every byte from the capacity onward keeps its '#', so nothing is written past the capacity.
    for (size_t i = c.capacity; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << c.capacity;
  }
  char untouched = '#';
  // A capacity of 0 writes nothing, not even the terminating zero.
  EXPECT_EQ(Cp1251ToMovieUtf8(text, &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
}

TEST(MovieTextTest, InputEndsAtItsFirstZeroByte) {
  // The zero byte ends the input, so "ab", then a zero, then "cd" converts as "ab" and counts 2
  // bytes.
  EXPECT_EQ(Cp1251ToMovieUtf8(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(Cp1251ToMovieUtf8(std::string("ab\0cd", 5), nullptr, 0), 2u);
}

}  // namespace
}  // namespace lumiread
