/*
 * Checks ContentTypeForFile, which picks a type from the file name's extension (in any letter
 * case) and, for HTML and plain text, appends the book's charset only when the file's head gives
 * none. A head gives one through a meta tag or a leading byte order mark. HtmlDeclaresCharset
 * looks only within the first kCharsetPrescanBytes bytes.
 */
#include "ui/web/content_types.h"

#include <gtest/gtest.h>

#include <string>

namespace lumiread {
namespace {

// Each case gives a name, the file's first bytes and the expected type; a directory named like an
// HTML file ("dir.htm/file") still gets the octet-stream type.
TEST(ContentTypes, ByExtensionWithTheBooksEncodingWhereTheFileGivesNone) {
  struct Case {
    std::string_view name, head, type;
  } const cases[] = {
      {"page.htm", "<html><body>\xCF\xF0\xE8", "text/html; charset=windows-1251"},
      {"dir/PAGE.HTML", "", "text/html; charset=windows-1251"},
      {"page.htm", "<meta http-equiv=Content-Type content='text/html; CHARSET=utf-8'>", "text/html"},
      {"page.htm", "<meta charset=\"utf-8\">", "text/html"},
      {"page.htm", "\xEF\xBB\xBF<html>", "text/html"},
      {"page.htm", "\xFF\xFE<\0h\0", "text/html"},
      {"notes.txt", "", "text/plain; charset=windows-1251"},
      {"a.css", "", "text/css"},
      {"a.js", "", "text/javascript"},
      {"movie.swf", "", "application/x-shockwave-flash"},
      {"ruffle.wasm", "", "application/wasm"},
      {"Pic.JPG", "", "image/jpeg"},
      {"snd.mp3", "", "audio/mpeg"},
      {"noextension", "", "application/octet-stream"},
      {"dir.htm/file", "", "application/octet-stream"},
      {"x.unknown", "", "application/octet-stream"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContentTypeForFile(c.name, c.head), c.type) << c.name << " " << c.head;
}

TEST(ContentTypes, LooksForTheCharsetOnlyWhereTheEngineDoes) {
  // The meta tag is exactly 20 characters and starts at byte kCharsetPrescanBytes, just past the
  // scanned span; dropping 20 leading spaces moves it so it ends exactly at the limit, and it is
  // then found.
  const std::string late = std::string(kCharsetPrescanBytes, ' ') + "<meta charset=utf-8>";
  EXPECT_FALSE(HtmlDeclaresCharset(late));
  EXPECT_TRUE(HtmlDeclaresCharset(late.substr(20)));
}

}  // namespace
}  // namespace lumiread
