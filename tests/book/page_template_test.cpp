#include "book/page_template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "book/book_fakes.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using book_test::FakeBook;

const std::string kMeta = "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">\r\n";
const std::string kFiller = std::string(4096, ' ') + "\r\n";

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A page: files exposed in the run folder, their contents in the page and common archive folders.
class PageTemplateTest : public ::testing::Test {
 protected:
  void Expose(const std::string& name) { std::ofstream(run_ / name).put('x'); }
  void Store(const std::u16string& folder, const std::u16string& name, std::string bytes) {
    book_.AddBytes(folder + name, std::move(bytes));
  }
  TemplateFiles Files() { return {run_.dir(), book_, {u"/book/data/p01/", u"/book/data/common/"}}; }
  TemplateSettings Settings() { return {book_.info, user_}; }
  PageHtml Build(std::string_view html, std::u16string_view rules, std::u16string_view stored = {}) {
    return BuildPageHtml(html, rules, Files(), stored, Settings());
  }

  testing::TempFolder run_;
  FakeBook book_;
  SettingsStore user_;
};

TEST_F(PageTemplateTest, BareWordGetsTheWholeFrame) {
  EXPECT_EQ(Build("Hello", u"").html,
            "<html><head>" + kMeta + "</head>" + kFiller + "<body bgcolor=#FFFFFF >Hello</body></html>");
}

TEST(FixHtmlFrameTest, Table) {
  const std::string meta = kMeta;
  const struct {
    std::string in, out;
  } cases[] = {
      // A quoted code page is overridden in place; the old value stays behind it.
      {"<html><head><meta charset=\"utf-8\"></head><body>x</body></html>",
       "<html><head><meta charset=windows-1251\"utf-8\"></head><body>x</body></html>"},
      {"<HTML><HEAD><meta content=\"text/html; CHARSET=\"koi8-r\"\"></HEAD><BODY></BODY></HTML>",
       "<HTML><HEAD><meta content=\"text/html; CHARSET=windows-1251\"koi8-r\"\"></HEAD><BODY></BODY></HTML>"},
      // An unquoted code page in the head is left alone.
      {"<html><head><meta content=\"text/html; charset=utf-8\"></head><body></body></html>",
       "<html><head><meta content=\"text/html; charset=utf-8\"></head><body></body></html>"},
      // Upper-case tags are found; the meta line follows the head tag as written.
      {"<HTML><HEAD><title>t</title></HEAD><BODY>x</BODY></HTML>",
       "<HTML><HEAD>" + meta + "<title>t</title></HEAD><BODY>x</BODY></HTML>"},
      // An unquoted charset= before the head does not count.
      {"charset=x<html><head></head><body></body></html>",
       "charset=x<html><head>" + meta + "</head><body></body></html>"},
      // A head with attributes is not "<head>": a second head goes in front.
      {"<html><head lang=ru></head><body></body></html>",
       "<head>" + meta + "</head><html><head lang=ru></head><body></body></html>"},
      {"<body bgcolor=red>x</body>", "<html><head>" + meta + "</head><body bgcolor=red>x</body></html>"},
      {"", "<html><head>" + meta + "</head><body bgcolor=<bgpage> ></body></html>"},
      // Tags cut off at the very end.
      {"<html><head>charset=\"", "<body bgcolor=<bgpage> ><html><head>charset=windows-1251\"</body>"},
      {"<html><hea", "<head>" + meta + "</head><body bgcolor=<bgpage> ><html><hea</body>"},
  };
  for (const auto& c : cases) {
    std::u16string html = Wide(c.in);
    FixHtmlFrame(html);
    EXPECT_EQ(Narrow(html), c.out) << c.in;
  }
}

TEST_F(PageTemplateTest, FixedTags) {
  book_.info.Set(u"bgpage", u"#102030");
  EXPECT_EQ(
      Build("<html><head></head><body bgcolor=<bgpage>><storeinfo>|<storeinfo></body></html>", u"",
            u"a=1&b=2")
          .html,
      "<html><head>" + kMeta + "</head>" + kFiller + "<body bgcolor=#102030>a=1&b=2|a=1&b=2</body></html>");
}

TEST_F(PageTemplateTest, FillerFollowsOnlyTheFirstHeadEnd) {
  const std::string html = Build("<html><HEAD></HEAD><body></body></head></html>", u"").html;
  EXPECT_EQ(html, "<html><HEAD>" + kMeta + "</HEAD>" + kFiller + "<body></body></head></html>");
}

TEST_F(PageTemplateTest, PipkinSwitch) {
  const struct {
    const char16_t* menu_pipkin;  // BookInfo "menu-pipkin"
    const char16_t* book_pipkin;  // BookInfo "pipkin"
    const char16_t* user_pipkin;  // UserConfig "pipkin"
    char expected;
  } cases[] = {
      {nullptr, nullptr, u"false", '1'},  // the reader's choice counts only with the menu item
      {u"false", u"false", u"false", '1'},
      {u"true", nullptr, u"false", '0'},
      {u"true", u"false", u"true", '1'},
      {u"true", u"false", nullptr, '0'},  // the user's default is the book's
      {u"true", nullptr, nullptr, '1'},
      {u"true", u"false", u"", '0'},
  };
  for (const auto& c : cases) {
    book_.info.Clear();
    user_.Clear();
    if (c.menu_pipkin) book_.info.Set(u"menu-pipkin", c.menu_pipkin);
    if (c.book_pipkin) book_.info.Set(u"pipkin", c.book_pipkin);
    if (c.user_pipkin) user_.Set(u"pipkin", c.user_pipkin);
    const std::string html = Build("<body><pipkin><pipkin></body>", u"").html;
    EXPECT_NE(html.find(std::string("<body>") + c.expected + c.expected + "</body>"), std::string::npos)
        << (c.menu_pipkin ? "menu " : "") << (c.user_pipkin ? "user" : "");
  }
}

TEST_F(PageTemplateTest, RuleValues) {
  Expose("b.swf");
  Expose("a.swf");
  Expose("one.txt");
  Expose("Two.TXT");
  Expose("common.txt");
  Expose("orphan.txt");
  std::filesystem::create_directory(run_ / "folder.txt");
  Store(u"/book/data/p01/", u"one.txt", "1");
  Store(u"/book/data/common/", u"one.txt", "not this");
  Store(u"/book/data/p01/", u"two.txt", "\xcf\xf0\xe8");  // windows-1251 Cyrillic
  Store(u"/book/data/common/", u"common.txt", "C");

  const struct {
    std::u16string value, expected;
  } cases[] = {
      {u"fn(*.swf)", u"a.swf"},  // sorted, not in the order of creation
      {u"fn(*.SWF)", u"a.swf"},  // masks ignore letter case
      {u"fn(T*)", u"Two.TXT"},   // the name as the folder spells it
      {u"fn(?.swf]", u"a.swf"},  // the closing character is not examined
      {u"fn(*.gif)", u""},
      {u"fn()", u""},
      {u"fn(", u"fn("},  // three characters or fewer are literal
      {u"f()", u"f()"},
      {u"f(*.txt)",
       u"C1\u041f\u0440\u0438"},  // common.txt, one.txt, two.txt; orphan.txt and the folder add nothing
      {u"f(o*)", u"1"},
      {u"f(*.none)", u""},
      {u"plain text", u"plain text"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveRuleValue(c.value, Files()), c.expected) << Narrow(c.value);
  }
}

TEST_F(PageTemplateTest, ListingFunctionReplacesTheFolder) {
  Expose("on-disk.swf");
  Store(u"/book/data/p01/", u"one.txt", "1");
  TemplateFiles files = Files();
  files.list_run_folder = [] { return std::vector<std::string>{"b.swf", "A.swf", "one.txt"}; };
  EXPECT_EQ(ResolveRuleValue(u"fn(*.swf)", files), u"A.swf");
  EXPECT_EQ(ResolveRuleValue(u"f(one.txt)", files), u"1");
}

TEST_F(PageTemplateTest, MissingRunFolderYieldsEmptyResults) {
  TemplateFiles files{run_ / "gone/", book_, {u"/book/data/p01/"}};
  EXPECT_EQ(ResolveRuleValue(u"fn(*)", files), u"");
  EXPECT_EQ(ResolveRuleValue(u"f(*)", files), u"");
}

// Rules that each turn every "<a>" into eight.
std::u16string EightfoldRules(int count) {
  std::u16string rules;
  for (int i = 0; i < count; ++i) rules += u"<a>=<a><a><a><a><a><a><a><a>\r\n";
  return rules;
}

std::u16string Repeated(std::u16string_view text, int count) {
  std::u16string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Pages that would fill memory or take seconds are refused with kTooLarge before they do: HTML
// over the limit, a file a rule reads over it, rules whose replacements multiply a small page
// past it, and rules that multiply it to just under the limit and then pass over it again and
// again. A page of a million tags is still replaced in one pass.
TEST_F(PageTemplateTest, PagesPastTheSizeLimitAreRefused) {
  Expose("big.txt");
  Store(u"/book/data/p01/", u"big.txt", std::string(kTemplateSizeLimit + 1, 'b'));
  const std::u16string long_value(4096, u'v');
  struct Case {
    const char* what;
    std::string html;
    std::u16string rules;
  } cases[] = {
      {"html", std::string(kTemplateSizeLimit + 1, 'h'), u""},
      {"f( file", "<body><t></body>", u"<t>=f(big.txt)"},
      {"replacement", std::string(1 << 20, 't'), u"t=" + long_value},
      {"chained", "<a>", EightfoldRules(13)},
      {"rescanned", "<a>", EightfoldRules(8) + Repeated(u"<x>=y\r\n", 40)},
  };
  for (const Case& c : cases) {
    TemplateError error = TemplateError::kNone;
    const PageHtml page = BuildPageHtml(c.html, c.rules, Files(), {}, Settings(), &error);
    EXPECT_EQ(error, TemplateError::kTooLarge) << c.what;
    EXPECT_TRUE(page.html.empty()) << c.what;
  }
  TemplateError error = TemplateError::kNone;
  const PageHtml many = BuildPageHtml(std::string(3 << 20, 't'), u"t=uv", Files(), {}, Settings(), &error);
  EXPECT_EQ(error, TemplateError::kNone);
  EXPECT_NE(many.html.find("uvuvuv"), std::string::npos);
  std::u16string html = u"<t>";
  EXPECT_EQ(ReplaceTag(html, u"<t>", u"f(big.txt)", Files(), &error), std::nullopt);
  EXPECT_EQ(html, u"<t>");
}

TEST_F(PageTemplateTest, RulesApplyInOrderAndNameTheMovie) {
  Expose("b.swf");
  Expose("a.swf");
  const PageHtml page = Build("<html><head></head><body><swf>|<x>|<y>|<X>|<empty>.</body></html>",
                              u"  <swf> = fn(*.swf)  \r\n\r\n<x>=<y>\r\n<y>=Y\r\n <empty> \r\n=lost\r\n");
  EXPECT_EQ(page.movie_swf_name, u"a.swf");
  // <x> became <y> before the <y> rule ran; tags are case-sensitive; a rule without '=' removes its tag.
  EXPECT_EQ(page.html, "<html><head>" + kMeta + "</head>" + kFiller + "<body>a.swf|Y|Y|<X>|.</body></html>");
}

TEST_F(PageTemplateTest, LastSwfRuleNamesTheMovie) {
  EXPECT_EQ(Build("x", u"<swf>=one.swf\r\n<swf>=two.swf").movie_swf_name, u"two.swf");
  EXPECT_EQ(Build("<swf>", u"<SWF>=one.swf").movie_swf_name, u"");
  EXPECT_EQ(Build("<swf>", u"<swf>=fn(*.none)").movie_swf_name, u"");
}

TEST_F(PageTemplateTest, CodePageRoundTrip) {
  // Every windows-1251 byte survives; a rule character the code page lacks becomes '?'.
  std::string raw = "<html><head></head><body>";
  for (int b = 1; b < 256; ++b) raw.push_back(static_cast<char>(b));
  raw += "<t></body></html>";
  const std::string html = Build(raw, u"<t>=\u2605\u0416").html;
  std::string expected = "<html><head>" + kMeta + "</head>" + kFiller + "<body>";
  for (int b = 1; b < 256; ++b) expected.push_back(static_cast<char>(b));
  expected += "?\xc6</body></html>";
  EXPECT_EQ(html, expected);
}

TEST_F(PageTemplateTest, LargeRepeatedReplacement) {
  Expose("big.txt");
  Store(u"/book/data/p01/", u"big.txt", std::string(20000, 'z'));
  const std::string html = Build(std::string(200, '@') + "<body></body>", u"@=f(big.txt)").html;
  EXPECT_EQ(html.size(),
            200u * 20000 + ("<html><head>" + kMeta + "</head>" + kFiller + "<body></body></html>").size());
}

}  // namespace
}  // namespace lumiread
