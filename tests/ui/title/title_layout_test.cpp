// The title screen's layout from the keys of "/title/info.txt".
#include "ui/title/title_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/geometry_printers.h"

namespace lumiread {
namespace {

// A 1920 × 1080 work area with no frame and a 26-pixel scroll bar. Tests copy it and change single
// fields, such as the bar width or the offered buttons.
constexpr TitleFacts kFullHd{.work_area = {1920, 1080}, .frame = {0, 0}, .scroll_bar_width = 26};

// A store of "key=value" lines.
void Fill(SettingsStore& settings, const std::u16string& lines) {
  // The store is cleared first because several tests call Fill again on the same store, and no key
  // from an earlier call may remain.
  settings.Clear();
  std::u16string text;
  // Each "\n" is written as "\r\n", so the text handed to Parse has CRLF line ends while the test
  // strings stay short.
  for (char16_t c : lines) {
    if (c == u'\n') text += u'\r';
    text += c;
  }
  settings.Parse(text);
}

// With no keys at all, the layout is shown in HTML mode: 640 × 400 content at the client's origin,
// and neither buttons nor painted lines.
TEST(TitleLayoutTest, EmptySettingsGiveTheDefaults) {
  SettingsStore settings;
  const TitleLayout layout = LayOutTitle(settings, kFullHd);
  EXPECT_TRUE(layout.show);
  EXPECT_EQ(layout.mode, TitleMode::kHtml);
  EXPECT_EQ(layout.caption, u"Lumi Read");
  EXPECT_EQ(layout.content_folder, u"/title/");
  EXPECT_EQ(layout.client, (Size{640, 400}));
  EXPECT_EQ(layout.content, (Rect{0, 0, 640, 400}));
  // "extra": 320 beyond the content on the right and at the bottom.
  EXPECT_EQ(layout.browser, (Rect{-2, -2, 962, 722}));
  EXPECT_TRUE(layout.buttons.empty());
  EXPECT_TRUE(layout.lines.empty());
}

// The client is the content plus its margins: 640 + 2 × 8 = 656 wide and 120 + 360 + 10 + 2 × 8 =
// 506 high, with the content at (8, 8 + 120).
TEST(TitleLayoutTest, MarginsAndBrowserEdges) {
  SettingsStore settings;
  Fill(settings,
       u"width=640\nheight=360\ntop=120\nbottom=10\nborder=8\nextra=false\npath=page\nhtml=t.htm\n");
  TitleLayout layout = LayOutTitle(settings, kFullHd);
  EXPECT_EQ(layout.client, (Size{656, 506}));
  EXPECT_EQ(layout.content, (Rect{8, 128, 640, 360}));
  // "path" is appended to "/title/" as it stands, with no separator added.
  EXPECT_EQ(layout.content_folder, u"/title/page");
  EXPECT_EQ(layout.html, u"t.htm");
  // Without "extra" the browser is the content plus its border, and the scroll bar wider.
  EXPECT_EQ(layout.browser, (Rect{-2, -2, 670, 364}));
  TitleFacts narrow_bar = kFullHd;
  narrow_bar.scroll_bar_width = 15;
  // The same trace with a 15-pixel bar: 640 + 4 + 15 = 659.
  EXPECT_EQ(LayOutTitle(settings, narrow_bar).browser, (Rect{-2, -2, 659, 364}));

  // "scroll" keeps the bar in view.
  settings.Set(u"scroll", u"true");
  // The bar is no longer added: 640 + 4 = 644.
  EXPECT_EQ(LayOutTitle(settings, kFullHd).browser, (Rect{-2, -2, 644, 364}));
  // With "extra" the right edge counts from the form's border.
  settings.Set(u"extra", u"1");
  // Width 8 + 640 + 320 + 2 = 970 and height 128 + 360 + 320 + 2 = 810.
  EXPECT_EQ(LayOutTitle(settings, kFullHd).browser, (Rect{-2, -2, 970, 810}));
}

// The client is capped at the work area less the frame, and only the content gives way. For
// example, 800 − 10 = 790 and 600 − 30 = 570 leave a content of 790 − 2 × 20 = 750 by 570 − 100 −
// 50 − 2 × 20 = 380.
TEST(TitleLayoutTest, ShrinksTheContentNeverTheMargins) {
  struct Case {
    const char* name;
    const char16_t* keys;
    TitleFacts facts;
    Size client;
    Rect content;
  } cases[] = {
      {"fits",
       u"width=700\nheight=400\ntop=50\nbottom=30\nborder=10\n",
       {{800, 600}, {10, 20}},
       {720, 500},
       {10, 60, 700, 400}},
      {"wider and higher than the work area",
       u"width=1000\nheight=900\ntop=100\nbottom=50\nborder=20\n",
       {{800, 600}, {10, 30}},
       {790, 570},
       {20, 120, 750, 380}},
      {"margins alone pass the work area",
       u"width=100\nheight=100\nborder=500\n",
       {{800, 600}, {0, 0}},
       {800, 600},
       {500, 500, 0, 0}},
      {"no work area bounds nothing",
       u"width=5000\nheight=4000\n",
       {{0, 0}, {0, 0}},
       {5000, 4000},
       {0, 0, 5000, 4000}},
      {"negative values count as 0",
       u"width=-5\nheight=300\ntop=-100\nborder=-3\n",
       kFullHd,
       {0, 300},
       {0, 0, 0, 300}},
      {"huge values are clamped, then shrunk",
       u"width=99999999999\nheight=2147483647\ntop=2147483647\n",
       kFullHd,
       {1920, 1080},
       {0, 65536, 1920, 0}},
  };
  // A 0 × 0 work area sets no cap. Negative keys read as 0. In the last case the huge top comes
  // out as y 65536 while the height shrinks to 0, and the client still equals the 1920 × 1080 work
  // area because kFullHd has no frame.
  for (const Case& c : cases) {
    SettingsStore settings;
    Fill(settings, c.keys);
    const TitleLayout layout = LayOutTitle(settings, c.facts);
    EXPECT_EQ(layout.client, c.client) << c.name;
    EXPECT_EQ(layout.content, c.content) << c.name;
  }
}

// For every case below, the dialog is 656 wide and the buttons sit at y 448, 40 above the
// content's lower edge at 8 + 120 + 360 = 488.
TEST(TitleLayoutTest, ButtonsOneCentredTwoAtTheSides) {
  // With both buttons, start is placed at 656 − 200/12 − 200 − 8 and install at 8 + 200/12. A lone
  // button is centred: (656 − 200) / 2 = 228.
  const std::u16string keys = u"width=640\nheight=360\ntop=120\nborder=8\nbt=true\nbtx=200\nbty=40\n";
  struct Case {
    const char* name;
    bool start, install;
    std::vector<TitleButton> buttons;
  } cases[] = {
      {"both: start right, install left",
       true,
       true,
       {{TitleButtonKind::kStart, {656 - 200 / 12 - 200 - 8, 448, 200, 40}},
        {TitleButtonKind::kInstall, {8 + 200 / 12, 448, 200, 40}}}},
      {"start alone is centred", true, false, {{TitleButtonKind::kStart, {228, 448, 200, 40}}}},
      {"install alone is centred", false, true, {{TitleButtonKind::kInstall, {228, 448, 200, 40}}}},
      {"none offered", false, false, {}},
  };
  for (const Case& c : cases) {
    SettingsStore settings;
    Fill(settings, keys);
    TitleFacts facts = kFullHd;
    facts.start_offered = c.start;
    facts.install_offered = c.install;
    EXPECT_EQ(LayOutTitle(settings, facts).buttons, c.buttons) << c.name;
    // "bt=false" removes the buttons even when both are offered.
    settings.Set(u"bt", u"false");
    EXPECT_TRUE(LayOutTitle(settings, facts).buttons.empty()) << c.name;
  }

  // The default size, and a button larger than the dialog takes the client size.
  SettingsStore settings;
  Fill(settings, u"bt=1\n");
  TitleFacts facts = kFullHd;
  facts.start_offered = facts.install_offered = true;
  // Without btx and bty a button is 260 × 40. It sits 260/12 = 21 in from the right of the default
  // 640 × 400 client, at y 400 − 40.
  EXPECT_EQ(LayOutTitle(settings, facts).buttons[0].rect, (Rect{640 - 21 - 260, 360, 260, 40}));
  Fill(settings, u"bt=1\nbtx=100000\nbty=-4\n");
  facts.install_offered = false;
  // A width past the client is cut to 640, and a negative height becomes 0, which puts the button
  // at the client's bottom edge, y 400.
  EXPECT_EQ(LayOutTitle(settings, facts).buttons[0].rect, (Rect{0, 400, 640, 0}));

  // Margins wider than the work area would put the buttons outside the client: each is moved
  // back to the nearest edge.
  Fill(settings, u"bt=1\nborder=1000\n");
  facts = {.work_area = {800, 600}, .frame = {0, 0}, .start_offered = true, .install_offered = true};
  EXPECT_EQ(LayOutTitle(settings, facts).buttons,
            (std::vector<TitleButton>{{TitleButtonKind::kStart, {0, 0, 260, 40}},
                                      {TitleButtonKind::kInstall, {540, 0, 260, 40}}}));
  // The border is gone here, so the client is the default 640 × 400. Both buttons are cut to the
  // client's width and lie on top of each other.
  Fill(settings, u"bt=1\nbtx=100000\n");
  EXPECT_EQ(LayOutTitle(settings, facts).buttons,
            (std::vector<TitleButton>{{TitleButtonKind::kStart, {0, 360, 640, 40}},
                                      {TitleButtonKind::kInstall, {0, 360, 640, 40}}}));
}

// Hex digits are read in order and anything else is skipped. Fewer than six digits are aligned
// right ("#FFF" gives 0x000FFF, "red" keeps only "ed"), and of eight digits only the last six
// count.
TEST(TitleLayoutTest, ColourDigitsAreReadAsRedGreenBlue) {
  struct Case {
    const char16_t* text;
    TitleColour colour;
  } cases[] = {
      {u"#C04000", {192, 64, 0}},
      {u"c04000", {192, 64, 0}},
      {u"# c0-40-00", {192, 64, 0}},
      {u"", {0, 0, 0}},
      {u"red", {0, 0, 0xED}},
      {u"#FFF", {0, 0x0F, 0xFF}},
      {u"#12345678", {0x34, 0x56, 0x78}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ParseTitleColour(cases[i].text), cases[i].colour) << "case " << i;
  }
}

// The lines are read as text1, text2, ... and stop at the first empty or missing text. Flag "bI"
// sets both bold and italic. y 40 comes out as 48, shifted by the 8-pixel border while top is 0.
TEST(TitleLayoutTest, LinesStopAtTheFirstMissingNumber) {
  SettingsStore settings;
  Fill(settings,
       u"border=8\nheight=300\n"
       u"text1=Весёлая математика\nsize1=44\nflag1=bI\nfont1=Times New Roman\ny1=40\ncolor1=#C04000\n"
       u"text2=\n"
       u"text3=never painted\n");
  TitleLayout layout = LayOutTitle(settings, kFullHd);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0], (TitleLine{.text = u"Весёлая математика",
                                        .size = 44,
                                        .bold = true,
                                        .italic = true,
                                        .font = u"Times New Roman",
                                        .y = 48,
                                        .colour = {192, 64, 0}}));

  // Defaults, and sizes kept between 1 and the client height.
  Fill(settings, u"height=300\ntext1=a\ntext2=b\nsize2=0\ntext3=c\nsize3=100000\nflag3=x\n");
  layout = LayOutTitle(settings, kFullHd);
  ASSERT_EQ(layout.lines.size(), 3u);
  TitleLine plain;
  plain.text = u"a";
  // A line with only its text equals a default TitleLine carrying that text.
  EXPECT_EQ(layout.lines[0], plain);
  EXPECT_EQ(layout.lines[1].size, 1);
  EXPECT_EQ(layout.lines[2].size, 300);
  EXPECT_FALSE(layout.lines[2].bold || layout.lines[2].italic);
}

TEST(TitleLayoutTest, ShowCaptionAndMovieMode) {
  SettingsStore settings;
  // Each of these values turns the screen off.
  for (const char16_t* off : {u"false", u"0", u"!true", u"!!!true"}) {
    Fill(settings, std::u16string(u"show=") + off + u"\n");
    EXPECT_FALSE(LayOutTitle(settings, kFullHd).show);
  }
  // Because "swf" is set, the layout is in movie mode: "html" is ignored and the browser rectangle
  // stays empty.
  Fill(settings, u"show=\ncaption=Книга\nswf=intro.swf\npath=anim\nhtml=ignored.htm\n");
  const TitleLayout layout = LayOutTitle(settings, kFullHd);
  EXPECT_TRUE(layout.show);  // empty: the default
  EXPECT_EQ(layout.caption, u"Книга");
  EXPECT_EQ(layout.mode, TitleMode::kMovie);
  EXPECT_EQ(layout.swf, u"intro.swf");
  EXPECT_EQ(layout.content_folder, u"/title/anim");
  EXPECT_EQ(layout.browser, Rect{});
}

}  // namespace
}  // namespace lumiread
