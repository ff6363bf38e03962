#include "book/movie_markup.h"

#include <gtest/gtest.h>

#include <string>

namespace lumiread {
namespace {

std::string Object(std::string_view id, std::string_view flashvars) {
  return "<object classid=\"clsid:D27CDB6E\" id=\"" + std::string(id) +
         "\"><param name=\"movie\" value=\"m.swf\"><param name=\"flashvars\" value=\"" +
         std::string(flashvars) + "\"></object>";
}

TEST(ParseObjectParamsTest, ButtonFlashvarsAreNumberedAndMerged) {
  const ObjectParams params =
      ParseObjectParams("<html><body>" + Object("bt2", "&bt=3") +
                        Object("bt0", "&bt=1&gourl=go://next/&active=1") + "</body></html>");
  EXPECT_EQ(params.bt, "&bt0_bt=1&bt0_gourl=go://next/&bt0_active=1&bt2_bt=3");
  EXPECT_EQ(params.buttons[0], "&bt=1&gourl=go://next/&active=1");
  EXPECT_FALSE(params.buttons[1].has_value());
  EXPECT_EQ(params.buttons[2], "&bt=3");
  EXPECT_FALSE(params.buttons[3].has_value());
}

TEST(ParseObjectParamsTest, ButtonRenamingTable) {
  const struct {
    std::string flashvars, bt;
  } cases[] = {
      {"bt=1&gourl=x", "bt=1&bt3_gourl=x"},  // a leading name without '&' keeps its name
      {"&bt=1&bt=2", "&bt3_bt=1&bt=2"},      // only the first occurrence
      {"&active=0&gourl=a&bt=b", "&bt3_active=0&bt3_gourl=a&bt3_bt=b"},
      {"&btn=1", "&btn=1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseObjectParams(Object("bt3", c.flashvars)).bt, c.bt) << c.flashvars;
  }
}

TEST(ParseObjectParamsTest, PageMovieObject) {
  const struct {
    std::string html;
    std::optional<std::string> swf;
  } cases[] = {
      {Object("swf", "a=1"), "a=1"},
      // Without an id "swf" the first ActiveX object counts.
      {"<p>" + Object("movie", "first=1") + Object("other", "second=2"), "first=1"},
      {Object("other", "x=1") + Object("swf", "y=2"), "y=2"},
      // Flashvars before the id attribute are not seen.
      {"<object name=\"flashvars\" value=\"early\" id=\"swf\"></object>", std::nullopt},
      // Flashvars of a later object do not belong to this one.
      {"<object id=\"swf\"></object><object><param name=\"flashvars\" value=\"late\"></object>",
       std::nullopt},
      // No closing tag: the block runs to the end of the text.
      {"<object id=\"swf\"><param name=\"flashvars\" value=\"open=1\">", "open=1"},
      // Cut short inside the value: no closing quote mark.
      {"<object id=\"swf\"><param name=\"flashvars\" value=\"cut", std::nullopt},
      {"<object id=\"swf\"><param name=\"flashvars\" value=", std::nullopt},
      {"<object id=\"swf\"><param name=\"flashvars\"", std::nullopt},
      {"<object id=\"swf\"><param name=\"flashvars\" value=\"\"></object>", ""},
      {"<object id=\"swf\"><param name=\"FlashVars\" value=\"a\"></object>", std::nullopt},  // case-sensitive
      {"<object classid=\"clsid", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseObjectParams(c.html).swf, c.swf) << c.html;
}

TEST(ParseObjectParamsTest, Charset) {
  const struct {
    std::string html, charset;
  } cases[] = {
      {"<head><meta content=\"text/html; charset=utf-8\"></head>", "utf-8"},
      {"<head><meta charset=\"koi8-r\"></head>", "koi8-r"},
      // What the template build leaves of a quoted declaration.
      {"<head><meta charset=windows-1251\"utf-8\"></head>", "windows-1251"},
      {"<HEAD><META CONTENT=\"text/html; CHARSET=utf-8\"></HEAD>", "utf-8"},
      {"<head><meta Charset=utf-8></head>", "windows-1251"},  // mixed case is not found
      {"<head></head><p>charset=utf-8</p>", "windows-1251"},  // beyond the head
      // A lower-case match beyond the head gives way to an upper-case one inside it.
      {"<head>CHARSET=koi8-r\r\n</head>charset=utf-8", "koi8-r"},
      {"<head>charset=utf-8</head>", "utf-8"},  // the value stops at the end of the head
      {"charset=cp866", "cp866"},               // no head end: the whole text is the head
      {"charset=\"", ""},
      {"charset=", ""},
      {"", "windows-1251"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseObjectParams(c.html).charset, c.charset) << c.html;
}

TEST(ParseObjectParamsTest, MovieFlashvarsReachTheMovieAsUtf8) {
  // "Привет" in windows-1251, then the en dash, then a byte the conversion lacks (the trade mark sign).
  const std::string vars = "t=\xcf\xf0\xe8\xe2\xe5\xf2\x96\x99!";
  EXPECT_EQ(ParseObjectParams("<head></head>" + Object("swf", vars)).swf,
            "t=\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\xe2\x80\x93 !");
  EXPECT_EQ(ParseObjectParams("<head><meta charset=\"utf-8\"></head>" + Object("swf", vars)).swf, vars);
  // Button flashvars are never converted.
  EXPECT_EQ(ParseObjectParams(Object("bt1", vars)).bt, vars);
}

TEST(ParseObjectParamsTest, EveryPrefixOfAPageIsSafe) {
  const std::string page = "<html><head><meta charset=\"windows-1251\"></head><body>" +
                           Object("bt0", "&bt=1") + Object("swf", "a=\xc0") + Object("bt3", "&gourl=x") +
                           "</body></html>";
  for (size_t n = 0; n <= page.size(); ++n) {
    const std::string prefix = page.substr(0, n);  // a copy, so reading past it is caught
    const ObjectParams params = ParseObjectParams(prefix);
    if (params.swf) {
      // Until the movie object is whole, the first ActiveX object (bt0) stands in for it.
      EXPECT_TRUE(*params.swf == "a=\xd0\x90" || *params.swf == "&bt=1") << n;
    }
  }
  EXPECT_EQ(ParseObjectParams(page).bt, "&bt0_bt=1&bt3_gourl=x");
}

}  // namespace
}  // namespace lumiread
