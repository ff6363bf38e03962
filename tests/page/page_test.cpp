// Page assembly of a book packed by the archive writer, shown in a recording page view.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "book/book_fakes.h"
#include "book/content_tree.h"
#include "book/navigation.h"
#include "page/movie_flashvars.h"
#include "page/page_assembler.h"
#include "page/page_file_name.h"
#include "page/page_folders.h"
#include "page_book.h"
#include "redirect/placeholders.h"
#include "redirect/run_file_lookup.h"
#include "redirect/run_file_reader.h"
#include "support/temp_folder.h"
#include "vfs/archive.h"

// Entry shapes name only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumiread {
namespace {

using book_test::RecordingHost;
using page_test::Cp1251;
using page_test::WritePageBook;

// The book seen through one mounted archive, with a book description the test controls.
class MountedBook : public BookSource {
 public:
  explicit MountedBook(VfsArchive& archive) : archive_(archive) {}
  const SettingsStore& BookInfo() override { return info; }
  FileBuffer ReadFile(const std::u16string& path) override {
    return ReadArchiveFile(archive_, Utf16ToUtf8(path));
  }
  bool ReadSettings(const std::u16string& path, SettingsStore& store) override {
    FileBuffer file = ReadFile(path);
    if (!file) return false;
    store.ParseUtf16Le(file.data(), file.size());
    return true;
  }
  SettingsStore info;

 private:
  VfsArchive& archive_;
};

class RecordingView : public PageView {
 public:
  bool HasHtmlView() const override { return html_view; }
  void LoadMainMovie(const std::string& name, const std::string& flashvars) override {
    calls.push_back("main " + name);
    main_flashvars = flashvars;
  }
  void LoadLeftButtonMovie(const std::string& name, const std::string& flashvars) override {
    calls.push_back("left " + name);
    left_flashvars = flashvars;
  }
  void LoadRightButtonMovie(const std::string& name, const std::string& flashvars) override {
    calls.push_back("right " + name);
    right_flashvars = flashvars;
  }
  void SetAspectRatio(int x, int y) override {
    calls.push_back("aspect " + std::to_string(x) + ":" + std::to_string(y));
  }
  void SetButtonLayout(bool buttons) override { calls.push_back(buttons ? "buttons on" : "buttons off"); }
  void ShowMovie() override { calls.push_back("show movie"); }
  void ShowHtml() override { calls.push_back("show html"); }
  void StopMainMovie() override { calls.push_back("stop"); }
  bool NavigateHtml(const std::string& path) override {
    calls.push_back("navigate " + path);
    return navigate_succeeds;
  }

  bool html_view = true;
  bool navigate_succeeds = true;
  std::vector<std::string> calls;
  std::string main_flashvars, left_flashvars, right_flashvars;
};

class RecordingFrame : public PageFrame {
 public:
  void StartDelayTimer(int ms) override { delays.push_back(ms); }
  void HideContentPane() override { panes.push_back("hide"); }
  void ShowContentPane() override { panes.push_back("show"); }
  std::vector<int> delays;
  std::vector<std::string> panes;
};

// What a browser or movie reading the run folder gets: placeholders serve their content.
std::optional<std::string> ReadRunFile(const std::string& path) {
  RunFileReader reader;
  if (!reader.Open(path)) return std::nullopt;
  std::string content;
  char buffer[4096];
  ssize_t n;
  while ((n = reader.Read(buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  return content;
}

class PageAssemblyTest : public ::testing::Test {
 protected:
  // Writes the book the test reads and returns the path to open.
  virtual std::string WriteBook() {
    EXPECT_EQ(WritePageBook(book_file_.dir() + "book.vfs"), std::nullopt);
    return book_file_.dir() + "book.vfs";
  }
  void SetUp() override {
    archive_ = OpenBookArchive(WriteBook(), *ArchiveKey::BuiltIn());
    ASSERT_NE(archive_, nullptr);
    book_ = std::make_unique<MountedBook>(*archive_);
    book_->info.Set(u"start-delay", u"5");
    book_->info.Set(u"sensor-alpha-bt", u"0.5");
    ASSERT_TRUE(tree_.Load(*book_, nullptr));
    navigation_ = std::make_unique<Navigation>(tree_, *book_, host_);
    assembler_ =
        std::make_unique<PageAssembler>(PageServices{*archive_, *book_, user_config_, command_line_, tree_,
                                                     *navigation_, host_, view_, frame_, run_.dir()},
                                        state_);
  }
  void TearDown() override { ResetRedirects(); }

  // Makes the entry current, as navigation does, and assembles its page.
  void Show(std::u16string_view title_path) {
    ContentNode* node = tree_.Find(title_path);
    ASSERT_NE(node, nullptr);
    tree_.SetCurrent(node);
    assembler_->AssemblePage(node);
    // The page folders' files are written in the background; the checks look at the folder.
    AwaitPlaceholders();
  }
  std::string PageHtml() { return ReadRunFile(state_.page_path).value_or("<no page>"); }
  // A file of the page's own folder.
  std::string InPageFolder(const std::string& name) { return state_.page_folder + name; }
  // The folders left in the run folder.
  std::vector<std::string> RunFolders() {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(run_.dir()))
      folders.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    return folders;
  }

  testing::TempFolder book_file_{"lumiread-page-book"};
  testing::TempFolder run_{"lumiread-page-run"};
  std::unique_ptr<VfsArchive> archive_;
  std::unique_ptr<MountedBook> book_;
  SettingsStore user_config_;
  CommandLine command_line_;
  ContentTree tree_;
  RecordingHost host_;
  std::unique_ptr<Navigation> navigation_;
  RecordingView view_;
  RecordingFrame frame_;
  PageState state_;
  std::unique_ptr<PageAssembler> assembler_;
};

TEST_F(PageAssemblyTest, HtmlPageIsExposedWithItsFilesAndShownInTheBrowser) {
  host_.state.Set(u"/Html", u"answer=3");
  Show(u"/Html");

  // The page's files go in a folder of its own in the run folder, this user's alone.
  ASSERT_TRUE(state_.page_folder.starts_with(run_.dir()));
  EXPECT_EQ(std::filesystem::path(state_.page_folder).parent_path().parent_path(),
            std::filesystem::path(run_.dir()).parent_path());
  EXPECT_EQ(std::filesystem::status(state_.page_folder).permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(state_.page_path, state_.page_folder + "x-aaaaaaaa.htm");
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"stop", "show html", "navigate " + state_.page_path}));
  EXPECT_TRUE(state_.is_html_page);
  EXPECT_EQ(state_.page_folder_list, (std::vector<std::u16string>{u"p01", u"lesson"}));
  EXPECT_EQ(state_.exchange.stored_info, u"answer=3");
  const std::string html = PageHtml();
  EXPECT_NE(html.find("p01 data [answer=3]"), std::string::npos) << html;
  EXPECT_NE(html.find("charset=windows-1251"), std::string::npos);
  // Content mode: the folders' files are readable in the run folder, on disk only placeholders.
  EXPECT_EQ(ReadRunFile(InPageFolder("pic.txt")), "picture");
  EXPECT_EQ(ReadRunFile(InPageFolder("common.txt")), "from lesson");
  EXPECT_EQ(std::filesystem::file_size(InPageFolder("pic.txt")), 32u);
  // Files of subfolders too, where the page's references lead.
  std::string inner;
  ASSERT_EQ(FindRunFile(state_.page_folder, "SUB\\Inner.txt", &inner), RunFileLookup::kFound);
  EXPECT_EQ(ReadRunFile(inner), "inner");
  // The shared folder's settings apply when the page folder has none.
  EXPECT_EQ(state_.page_settings.GetInt(u"prop-x", 4), 5);
  EXPECT_EQ(host_.state.GetString(u"content-path"), u"/Html");
  EXPECT_EQ(host_.saves, 1);
  EXPECT_EQ(state_.page_file_name, u"x-aaaaaaab.htm");
  EXPECT_TRUE(frame_.delays.empty());  // an HTML page arms the delay when the browser is done

  assembler_->NavigationComplete();
  assembler_->NavigationComplete();
  EXPECT_EQ(frame_.delays, std::vector<int>{500});
  EXPECT_EQ(frame_.panes, (std::vector<std::string>{"hide", "hide"}));
}

// A frameset document is shown as written, no body put in front of its frames, which load from
// the page's folder and its subfolders like any page file.
TEST_F(PageAssemblyTest, FramesetPageKeepsItsFrames) {
  Show(u"/Frames");
  const std::string html = PageHtml();
  EXPECT_EQ(html.find("<body"), std::string::npos) << html;
  EXPECT_NE(html.find("<frameset cols=\"30%,*\"><frame src=\"menu/Menu.htm\">"), std::string::npos) << html;
  EXPECT_NE(html.find("charset=windows-1251"), std::string::npos) << html;
  std::string menu, picture;
  ASSERT_EQ(FindRunFile(state_.page_folder, "menu/Menu.htm", &menu), RunFileLookup::kFound);
  EXPECT_EQ(ReadRunFile(menu), "<body><img src=\"../pics/a.png\"></body>");
  // The menu frame's picture, as the browser resolves it from the frame's own folder.
  ASSERT_EQ(FindRunFile(state_.page_folder, "menu/../pics/a.png", &picture), RunFileLookup::kFound);
  EXPECT_EQ(ReadRunFile(picture), "picture a");
  EXPECT_EQ(ReadRunFile(InPageFolder("text.htm")), "<body>text frame</body>");
}

TEST_F(PageAssemblyTest, MoviePageStartsTheMovieAndButtonsWithComposedFlashvars) {
  state_.exchange.session = u"s=1";
  host_.state.Set(u"/Movie", u"q=2");
  user_config_.Set(u"sensor-type", u"2");
  Show(u"/Movie");

  EXPECT_FALSE(state_.is_html_page);
  EXPECT_EQ(state_.movie_swf_name, u"main.swf");
  const std::string black = InPageFolder("black.htm");
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"aspect 16:9", "buttons on", "left bt.swf", "right bt.swf",
                                                   "main main.swf", "show movie", "navigate " + black}));
  EXPECT_EQ(view_.main_flashvars,
            "bAllowUrl=true&bKb=true&s=1&q=2&screensplit=1&screentable=0&alphaBt=0.5&a=1&name=Привет");
  EXPECT_EQ(view_.left_flashvars, "&bt0_bt=1&bt0_gourl=go://next/&bts=5");
  EXPECT_EQ(view_.right_flashvars, "&bt0_bt=1&bt0_gourl=go://next/&bts=10");
  EXPECT_EQ(frame_.delays, std::vector<int>{500});
  EXPECT_EQ(ReadRunFile(black), "<body bgcolor=black></body>");
  // Empty mode: the movie's folder shows names only; the movie reads its files through the loader.
  EXPECT_EQ(ReadRunFile(InPageFolder("main.swf")), std::string(1, '\0'));
  size_t size = 0;
  const PageFile movie = assembler_->ReadPageFile("main.swf", &size);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie.view(), "FWS main movie");
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(assembler_->ReadPageFile("common.txt").view(), "from lesson");
}

TEST_F(PageAssemblyTest, MovieFlashvarsWithoutKeyboardSessionOrSensorPart) {
  command_line_.keyboard = false;
  user_config_.Set(u"sensor-type", u"3");
  Show(u"/Movie");
  EXPECT_EQ(view_.main_flashvars, "bAllowUrl=true&&a=1&name=Привет");
}

TEST_F(PageAssemblyTest, PageNamingAMovieBecomesAMoviePageWhenThereIsNoBrowser) {
  view_.html_view = false;
  command_line_.delay = 0;
  Show(u"/Movie");
  EXPECT_FALSE(state_.is_html_page);
  EXPECT_EQ(view_.calls.back(), "show movie");  // no dark page without a browser
  EXPECT_EQ(frame_.delays, std::vector<int>{0});
}

TEST_F(PageAssemblyTest, MissingHtmlExposesNothingAndNeverBringsBackTheLastMovie) {
  Show(u"/Movie");
  const std::string movie = InPageFolder("main.swf");
  view_.calls.clear();
  Show(u"/Empty");
  EXPECT_TRUE(state_.is_html_page);
  EXPECT_TRUE(state_.movie_swf_name.empty());
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"stop", "show html", "navigate " + state_.page_path}));
  EXPECT_FALSE(std::filesystem::exists(state_.page_path));
  // The previous page's files are withdrawn.
  EXPECT_FALSE(std::filesystem::exists(movie));
  EXPECT_FALSE(assembler_->ReadPageFile("main.swf"));
}

TEST_F(PageAssemblyTest, FailedNavigationShowsTheLoadError) {
  view_.navigate_succeeds = false;
  Show(u"/Html");
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].first, u"Ошибка при загрузке страницы");
  EXPECT_EQ(host_.messages[0].second, u"Internet Explorer");
}

// Pages that cannot be shown, in a book of their own: a damaged page HTML, a damaged file a rule
// reads, page HTML that inflates past the limit, and pages on the missing middle volume of a set.
class PageErrorTest : public PageAssemblyTest {
 protected:
  std::string WriteBook() override {
    ArchiveWriter w;
    w.OpenFolder(u"book");
    w.AddFile(u"content.txt", page_test::BookText(u"0\tnone\tFirst\td01/\r\n"
                                                  u"0\trule\tRule <&>\td02/\r\n"
                                                  u"0\tnone\tHuge\td03/\r\n"));
    w.OpenFolder(u"common");
    w.AddFile(u"rule.txt", page_test::BookText(u"path=none/\r\nreplace=<t>=f(*.txt)\r\n"));
    w.CloseFolder();
    // Noise between the contents and the pages, so that the page files land on the last of
    // three volumes.
    std::string noise(96 << 10, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    w.AddFile(u"noise", noise, {.compress = false});
    w.OpenFolder(u"data");
    w.OpenFolder(u"d01");
    w.AddFile(u"data.htm", "<body>first</body>", {.damage = true});
    w.CloseFolder();
    w.OpenFolder(u"d02");
    w.AddFile(u"data.htm", "<body><t></body>");
    w.AddFile(u"a.txt", "text", {.damage = true});
    w.CloseFolder();
    w.OpenFolder(u"d03");
    w.AddFile(u"data.htm", std::string(kTemplateSizeLimit + 1, ' '), {.compress = true});
    w.CloseFolder();
    w.CloseFolder();
    w.CloseFolder();
    std::string image, error;
    EXPECT_TRUE(w.Build(*ArchiveKey::BuiltIn(), {}, &image, &error)) << error;
    if (!volumes_) {
      EXPECT_TRUE(WriteArchiveImage(image, book_file_.dir() + "book.vfs", 0, &error)) << error;
      return book_file_.dir() + "book.vfs";
    }
    EXPECT_TRUE(WriteArchiveImage(image, book_file_.dir() + "book.001", image.size() / 3 + 1, &error))
        << error;
    std::filesystem::remove(book_file_.dir() + "book.002");
    return book_file_.dir() + "book.001";
  }
  // The error page's text, decoded from windows-1251.
  std::u16string ErrorPage() { return Cp1251ToUtf16(PageHtml()); }

  bool volumes_ = false;
};

TEST_F(PageErrorTest, UnreadablePagesShowAnErrorPageNamingThem) {
  struct Case {
    const char16_t* title_path;
    PageError error;
    const char16_t* says;
  } cases[] = {
      {u"/First", PageError::kDamaged, u"Страницу «First» нельзя показать: файлы книги повреждены"},
      {u"/Rule <&>", PageError::kDamaged, u"Страницу «Rule &lt;&amp;&gt;» нельзя показать"},
      {u"/Huge", PageError::kTooLarge, u"страница слишком велика"},
  };
  for (const Case& c : cases) {
    view_.calls.clear();
    Show(c.title_path);
    EXPECT_EQ(state_.error, c.error);
    EXPECT_TRUE(state_.is_html_page);
    EXPECT_NE(ErrorPage().find(c.says), std::u16string::npos) << Utf16ToUtf8(ErrorPage());
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"stop", "show html", "navigate " + state_.page_path}));
  }
  EXPECT_TRUE(host_.messages.empty());
  // Without a browser the text goes to the message box.
  view_.html_view = false;
  Show(u"/First");
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].first.find(u"«First»"), std::u16string::npos);
}

class MissingVolumeTest : public PageErrorTest {
 protected:
  MissingVolumeTest() { volumes_ = true; }
};

TEST_F(MissingVolumeTest, PagesOnAMissingVolumeSayTheBookIsDamaged) {
  Show(u"/Rule <&>");
  EXPECT_EQ(state_.error, PageError::kDamaged);
  EXPECT_NE(ErrorPage().find(u"файлы книги повреждены"), std::u16string::npos);
}

struct HtmlOrderCase {
  const char16_t* title_path;
  bool large_field;
  const char* expected;
};

class HtmlSearchOrderTest : public PageAssemblyTest, public ::testing::WithParamInterface<HtmlOrderCase> {};

TEST_P(HtmlSearchOrderTest, FindsThePageHtml) {
  state_.large_field = GetParam().large_field;
  Show(GetParam().title_path);
  EXPECT_NE(PageHtml().find(GetParam().expected), std::string::npos) << PageHtml();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlSearchOrderTest,
    ::testing::Values(
        // The large field prefers the shared folder's "data2.htm" to the page folder's "data.htm".
        HtmlOrderCase{u"/Wide", true, "wide data2"}, HtmlOrderCase{u"/Wide", false, "p02 data"},
        HtmlOrderCase{u"/CommonOnly", false, "wide data"}, HtmlOrderCase{u"/CommonOnly", true, "wide data2"},
        // The first page folder is searched for the HTML first.
        HtmlOrderCase{u"/Two", true, "a1 data"},
        // No "data*.htm": the first "*.htm" of the run folder, from the page folder.
        HtmlOrderCase{u"/Index", true, "index page"},
        // A folder written without its trailing '/' loses a real character.
        HtmlOrderCase{u"/NoSlash", true, "p0 data"}));

TEST_F(PageAssemblyTest, LastPageFolderWithSettingsDecidesAndMovieFilesComeFromTheLastFolderFirst) {
  Show(u"/Two");
  EXPECT_EQ(state_.page_folder_list, (std::vector<std::u16string>{u"a2", u"a1", u"lesson"}));
  // a1's settings replace the shared folder's; a2 has none.
  EXPECT_EQ(state_.page_settings.GetInt(u"prop-x", 4), 1);
  EXPECT_FALSE(state_.page_settings.GetBool(u"hide-content", false));
  EXPECT_EQ(assembler_->ReadPageFile("same.txt").view(), "a2");
  EXPECT_EQ(assembler_->ReadPageFile("common.txt").view(), "from lesson");
}

// The same page again at once: a new folder and page file, the right files in it, while the last
// page's folder is removed in the background; then nothing of the first is left.
TEST_F(PageAssemblyTest, EveryAssemblyWritesANewPageFileInANewFolder) {
  Show(u"/Html");
  const std::string first = state_.page_path;
  const std::string first_folder = state_.page_folder;
  const std::string first_picture = InPageFolder("pic.txt");
  assembler_->AssemblePage(tree_.Find(u"/Html"));
  EXPECT_FALSE(std::filesystem::exists(first_folder));  // renamed away at once
  EXPECT_NE(state_.page_folder, first_folder);
  EXPECT_EQ(state_.page_path, state_.page_folder + "x-aaaaaaab.htm");
  EXPECT_NE(PageHtml().find("p01 data"), std::string::npos);
  EXPECT_EQ(ReadRunFile(InPageFolder("pic.txt")), "picture");
  EXPECT_FALSE(ReadRunFile(first_picture));
  AwaitPlaceholders();
  AwaitRemovals();
  EXPECT_EQ(std::filesystem::file_size(InPageFolder("pic.txt")), 32u);
  // Files of subfolders too, where the page's references lead.
  std::string inner;
  ASSERT_EQ(FindRunFile(state_.page_folder, "SUB\\Inner.txt", &inner), RunFileLookup::kFound);
  EXPECT_EQ(ReadRunFile(inner), "inner");
  EXPECT_FALSE(std::filesystem::exists(first));
  const std::string own = std::filesystem::path(state_.page_folder).parent_path().filename().string() + "/";
  EXPECT_EQ(RunFolders(), std::vector<std::string>{own});
}

TEST_F(PageAssemblyTest, NullEntryArmsTheStartDelayAndRemembersTheEmptyPosition) {
  assembler_->AssemblePage(nullptr);
  EXPECT_TRUE(view_.calls.empty());
  EXPECT_EQ(frame_.delays, std::vector<int>{500});
  EXPECT_EQ(state_.page_file_name, u"x-aaaaaaab.htm");
  EXPECT_EQ(host_.saves, 1);
}

TEST_F(PageAssemblyTest, RemapDataRescuesOnlyTheExactNameDataTxt) {
  Show(u"/Remap");
  EXPECT_EQ(assembler_->ReadPageFile("data.txt").view(), "Привет, мир");
  EXPECT_FALSE(assembler_->ReadPageFile("Data.txt"));
  EXPECT_FALSE(assembler_->ReadPageFile("other.txt"));
  Show(u"/Html");  // no "remap-data"
  EXPECT_FALSE(assembler_->ReadPageFile("data.txt"));
}

TEST_F(PageAssemblyTest, ReadPageFileRefusesNamesThatLeaveThePageFolders) {
  Show(u"/Html");
  EXPECT_EQ(assembler_->ReadPageFile("sub/inner.txt").view(), "inner");
  EXPECT_EQ(assembler_->ReadPageFile("sub\\inner.txt").view(), "inner");
  for (const char* name :
       {"../secret.txt", "..\\secret.txt", "../../secret.txt", "sub/../../secret.txt", "/book/secret.txt",
        "\\book\\secret.txt", "c:\\book\\secret.txt", "./pic.txt", "", "..", "sub"}) {
    size_t size = 99;
    EXPECT_FALSE(assembler_->ReadPageFile(name, &size)) << name;
    EXPECT_EQ(size, 99u) << name;
  }
}

TEST_F(PageAssemblyTest, MovieFilesAreFoundWhateverTheLetterCaseAndSeparator) {
  Show(u"/Html");
  for (const std::string& name :
       std::vector<std::string>{"PIC.TXT", "Sub\\Inner.TXT", Cp1251(u"РИСУНОК.txt"), "Common.Txt"}) {
    EXPECT_TRUE(assembler_->ReadPageFile(name)) << name;
  }
  EXPECT_FALSE(assembler_->ReadPageFile("SUB\\..\\..\\Secret.txt"));
}

TEST_F(PageAssemblyTest, WithoutATemplatePathTheSharedSlotIsTheDataFolderItself) {
  Show(u"/Index");
  EXPECT_EQ(state_.page_folder_list, (std::vector<std::u16string>{u"p04", u""}));
  EXPECT_EQ(assembler_->ReadPageFile("Secret.TXT").view(), "data secret");
  EXPECT_EQ(TemplateLookupFolders({u"p01", u"p02"}, u""),
            (std::vector<std::u16string>{u"/book/data/p01/", u"/book/data/p02/", u"/book/data/"}));
  EXPECT_EQ(TemplateLookupFolders({u"p01"}, u"lesson"),
            (std::vector<std::u16string>{u"/book/data/p01/", u"/book/data/lesson/"}));
}

TEST_F(PageAssemblyTest, LiveMovieFilesStayWithinTheBudget) {
  Show(u"/Movie");
  // Room for one of the two movies at a time.
  state_.file_budget = std::make_shared<PageFileBudget>(20 + kPageFileOverheadBytes);
  PageFile main = assembler_->ReadPageFile("main.swf");
  ASSERT_TRUE(main);
  EXPECT_FALSE(assembler_->ReadPageFile("bt.swf"));
  main = PageFile();
  EXPECT_TRUE(assembler_->ReadPageFile("bt.swf"));
  EXPECT_EQ(state_.file_budget->used(), 0u);
  // A file larger than the whole budget is never read.
  state_.file_budget = std::make_shared<PageFileBudget>(10);
  EXPECT_FALSE(assembler_->ReadPageFile("main.swf"));
}

TEST(PageFileNameTest, CountsUpLikeAnOdometer) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"x-aaaaaaaa.htm", u"x-aaaaaaab.htm"}, {u"x-aaaaaaaz.htm", u"x-aaaaaaba.htm"},
      {u"x-aaaaaazz.htm", u"x-aaaaabaa.htm"}, {u"x-azzzzzzz.htm", u"x-baaaaaaa.htm"},
      {u"x-zzzzzzzz.htm", u"x-zzzzzzzz.htm"},
  };
  EXPECT_EQ(FirstPageFileName(), u"x-aaaaaaaa.htm");
  for (const auto& [name, next] : cases) EXPECT_EQ(NextPageFileName(name), next) << Utf16ToUtf8(name);
}

TEST(PageFoldersTest, SplitsTheFolderText) {
  EXPECT_EQ(SplitPageFolders(u"p01/|p02/"), (std::vector<std::u16string>{u"p01", u"p02"}));
  EXPECT_EQ(SplitPageFolders(u"|p01/||x|"), (std::vector<std::u16string>{u"p01"}));
  EXPECT_EQ(SplitPageFolders(u"p01"), (std::vector<std::u16string>{u"p0"}));
}

TEST(MovieFlashvarsTest, SensorPartByMode) {
  struct Case {
    const char16_t* book_switch;
    const char16_t* book_type;
    const char16_t* user_type;
    const char* expected;
  };
  const Case cases[] = {
      {u"", u"", u"", "screensplit=1&screentable=1&alphaBt=0.25"},  // user default 1
      {u"", u"", u"0", "screensplit=0&screentable=0&alphaBt=1"},
      {u"", u"", u"2", "screensplit=1&screentable=0&alphaBt=0.25"},
      {u"", u"", u"3", ""},
      {u"false", u"", u"1", "screensplit=0&screentable=0&alphaBt=1"},  // book default 0
      {u"false", u"2", u"1", "screensplit=1&screentable=0&alphaBt=0.25"},
  };
  for (const Case& c : cases) {
    SettingsStore info, user;
    info.Set(u"sensor-switch", c.book_switch);
    info.Set(u"sensor-type", c.book_type);
    user.Set(u"sensor-type", c.user_type);
    EXPECT_EQ(SensorFlashvars(info, user), c.expected) << c.expected;
  }
}

TEST(MovieFlashvarsTest, SessionAndStoredInfoReachTheMovieInWindows1251) {
  EXPECT_EQ(ComposeMovieFlashvars(
                {.keyboard = false, .session = u"имя=Я", .stored_info = u"", .sensor = "", .markup = "x=1"}),
            "bAllowUrl=true&" + Cp1251(u"имя=Я") + "&&x=1");
}

}  // namespace
}  // namespace lumiread
