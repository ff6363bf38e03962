/*
 * Checks two helpers. ValueFromElementHtml reads an element's value attribute as written, whether
 * quoted or not, keeping the first of two and tolerating cut-off text. DecodeAttributeEscapes
 * turns &amp;, &quot; and &nbsp; back into characters in a single pass.
 */
#include "ui/web/element_value.h"

#include <gtest/gtest.h>

namespace lumiread {
namespace {

TEST(ElementValue, ReadsTheValueAsTheHtmlTextWritesIt) {
  struct Case {
    std::u16string_view html, value;
  } const cases[] = {
      {uR"(<input id="f" value="Type=right &amp; more" type="hidden">)", u"Type=right &amp; more"},
      {u"<input name=w value=7>", u"7"},
      {u"<input value=7 name=w>", u"7"},
      {u"<input id=\"f\" type=\"hidden\">", u""},
      {u"<input value=", u""},
      {u"<input value=\"open ended>", u"open ended"},
      {u"<input value=\"no end", u"no end"},
      {u"<input value=\"\">", u""},
      {u"<p value=a value=b>", u"a"},
  };
  // The case index, worked out from the address difference within the array, names the failing
  // case.
  for (const Case& c : cases) EXPECT_EQ(ValueFromElementHtml(c.html), c.value) << "case " << (&c - cases);
}

TEST(ElementValue, UndoesTheEnginesAttributeEscapes) {
  // One pass only: "&amp;amp;" becomes "&amp;" and not "&", and "&lt;" is left as it is.
  EXPECT_EQ(DecodeAttributeEscapes(u"Type=1&amp;Text=&quot;2&quot;&amp;amp;&nbsp;&lt;"),
            u"Type=1&Text=\"2\"&amp;\u00A0&lt;");
  // A partial entity with no semicolon is copied unchanged.
  EXPECT_EQ(DecodeAttributeEscapes(u"&am"), u"&am");
}

}  // namespace
}  // namespace lumiread
