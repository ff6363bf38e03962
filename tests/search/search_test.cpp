// Full-text search: the text a page shows, the index of the sample book and of hostile pages,
// the stored index taken again or rebuilt, and lumiread-book search as a program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>

#include "crypto/digest.h"
#include "search/book_search.h"
#include "search/page_text.h"
#include "search/search_book.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

std::vector<std::string> Paths(const std::vector<SearchHit>& hits) {
  std::vector<std::string> paths;
  for (const SearchHit& hit : hits) paths.push_back(U8(hit.title_path));
  return paths;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the index folder's check file again over what its files now hold, as whoever damaged
// them could: the damage is then the index's own to find.
void WriteCheckAgain(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename() != "lumiread.check")
      names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  std::string checked;
  for (const std::string& name : names) {
    const std::string bytes = ReadBytes(folder + name);
    const uint64_t size = bytes.size();
    checked += name + '\0';
    checked.append(reinterpret_cast<const char*>(&size), sizeof size);
    checked += bytes;
  }
  uint8_t digest[32];
  DigestKeyed(0, digest, sizeof digest, reinterpret_cast<const uint8_t*>(checked.data()), checked.size(),
              nullptr, 0, kSha256);
  std::ofstream out(folder + "lumiread.check", std::ios::binary);
  for (const uint8_t byte : digest) out << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 15];
}

// Changes every seventh byte of the file from offset on, where it is (a file without bytes gets
// one); false when the file ends before offset. Past the first 100 bytes a table's file still
// opens and fails only when read.
bool ScrambleFile(const std::string& path, size_t offset = 0) {
  std::string bytes = ReadBytes(path);
  if (bytes.empty()) bytes = "x";
  if (offset >= bytes.size()) return false;
  for (size_t i = offset; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return true;
}

TEST(PageTextTest, CodePageFromTheMarkOrTheDeclarationElseTheBooks) {
  struct Case {
    std::string html;
    PageCharset expected;
  };
  const Case cases[] = {
      {"<html><body>x</body></html>", PageCharset::kWindows1251},
      {"<head><meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\"></head><body>",
       PageCharset::kUtf8},
      {"<head><meta charset='utf8'></head>", PageCharset::kUtf8},
      // The template step writes its label in front of a quoted one: not a label browsers know.
      {"<head><meta charset=\"windows-1251utf-8\"></head>", PageCharset::kWindows1251},
      {"<head><meta charset=koi8-r></head>", PageCharset::kWindows1251},
      // A declaration counts in the first 1024 bytes, and later only before the body.
      {"<html><body bgcolor=#FFFFFF ><head><meta charset=utf-8></head>", PageCharset::kUtf8},
      {"<body>" + std::string(1024, ' ') + "<p>charset=utf-8</p></body>", PageCharset::kWindows1251},
      {"<head>" + std::string(1024, ' ') + "<meta charset=utf-8></head><body>", PageCharset::kUtf8},
      {"\xEF\xBB\xBF<p>x</p>", PageCharset::kUtf8},
      {"\xFF\xFE<\0p\0>\0", PageCharset::kUtf16Le},
      {"\xFE\xFF\0<\0p\0>", PageCharset::kUtf16Be},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectPageCharset(c.html), c.expected) << c.html;
  EXPECT_EQ(ExtractPageText(Utf16ToCp1251(u"<body>Задача</body>")), u"Задача");
  EXPECT_EQ(
      ExtractPageText(
          "<head><meta charset=utf-8></head><body>\xD0\x97\xD0\xB0\xD0\xB4\xD0\xB0\xD1\x87\xD0\xB0</body>"),
      u"Задача");
  EXPECT_EQ(ExtractPageText(std::string("\xFE\xFF\0<\0b\0>\x04\x17\0<", 11)), u"З");
}

TEST(PageTextTest, OnlyTheTextTheReaderSees) {
  struct Case {
    std::u16string html;
    std::u16string text;
  };
  const Case cases[] = {
      {u"<html><head><title>Заголовок окна</title><style>p { color: red }</style>"
       u"<script>var s = '</p>скрыто';</script></head><body><p>Видно</p></body></html>",
       u"Видно"},
      {u"<p>один<!-- <p>комментарий</p> -->два</p><!DOCTYPE x><?xml ?>", u"одиндва"},
      {u"<td>ячейка</td><td>соседка</td>за<b>да</b>ча<br>строка", u"ячейка соседка задача строка"},
      {u"a &lt;b&gt; &amp;amp; &laquo;ёлка&raquo;&nbsp;&#1046;&#x416;&#128512; &nosuch; &amp &copy2",
       u"a <b> &amp; «ёлка» ЖЖ😀 &nosuch; & ©2"},
      {u"<a href=\"x>y\" title='<p>'>ссылка</a> <img alt=\"картинка\">", u"ссылка"},
      {u"  много \t\r\n  пробелов  ", u"много пробелов"},
      // Broken markup: what can be read is kept, nothing runs past the end.
      {u"текст <p class=\"never closed", u"текст"},
      {u"до <script>без конца", u"до"},
      {u"до <!-- без конца", u"до"},
      {u"3 < 5 и 5 > 3, </ 1 &#; &#x; &", u"3 < 5 и 5 > 3, </ 1 &#; &#x; &"},
      {u"&#0;&#xD800;&#99999999999;", u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractVisibleText(c.html), c.text) << U8(c.html);
}

class SampleBookSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    book_ = search_test::OpenBook(SAMPLE_BOOK).release();
    ASSERT_NE(book_, nullptr);
  }
  static void TearDownTestSuite() {
    delete book_;
    book_ = nullptr;
  }
  std::unique_ptr<BookSearch> Open() {
    return std::make_unique<BookSearch>(*book_->archive, book_->tree, book_->info, cache_.dir());
  }

  static search_test::OpenedBook* book_;
  testing::TempFolder cache_{"lumiread-search"};
};
search_test::OpenedBook* SampleBookSearchTest::book_ = nullptr;

TEST_F(SampleBookSearchTest, FindsStemmedRussianWordsBestFirstWithTitlePathAndSnippet) {
  auto search = Open();
  ASSERT_TRUE(search->WaitUntilReady());
  EXPECT_FALSE(search->progress().reused);
  EXPECT_EQ(search->progress().pages_done, book_->tree.nodes().size());

  // "задачи": the entry named "Задача на смекалку", whose page says "Задача" too.
  const std::vector<SearchHit> tasks = search->Search(u"задачи");
  ASSERT_THAT(Paths(tasks), ElementsAre("/Геометрия/Задача на смекалку"));
  EXPECT_EQ(U8(tasks[0].title), "Задача на смекалку");
  EXPECT_EQ(book_->tree.nodes()[static_cast<size_t>(tasks[0].entry_index)].title, tasks[0].title);
  EXPECT_THAT(U8(tasks[0].snippet), HasSubstr("Задача на смекалку У Маши три яблока"));
  EXPECT_THAT(tasks[0].words, ElementsAre(u"Задача"));

  // "яблоко" finds "яблок", "яблока", "яблоки"; the words to highlight are the page's own.
  const std::vector<SearchHit> apples = search->Search(u"яблоко");
  EXPECT_EQ(apples.size(), 7u);
  for (const SearchHit& hit : apples) {
    if (U8(hit.title_path) != "/Счёт/Больше, меньше, поровну") continue;
    EXPECT_THAT(U8(hit.snippet),
                HasSubstr("В каком ряду яблок больше? Поставь знак «>», «<» или «=»: 3 … 5."));
    EXPECT_THAT(hit.words, ElementsAre(u"яблок"));
  }

  // "треугольники" finds "треугольник" and "треугольника" in page text, never in a title.
  const std::vector<SearchHit> triangles = search->Search(u"Треугольники");
  EXPECT_THAT(Paths(triangles), Contains("/Геометрия/Фигуры"));
  EXPECT_THAT(Paths(triangles), Contains("/Геометрия"));
  // Every word must occur; "ё" and "е" are one letter; text that only a style or script holds is not found.
  EXPECT_THAT(Paths(search->Search(u"яблоко упало")), ElementsAre("/Сложение и вычитание/Вычитание"));
  EXPECT_THAT(Paths(search->Search(u"счет")), Contains("/Счёт"));
  EXPECT_TRUE(search->Search(u"font-family").empty());
  SearchError error = SearchError::kNone;
  EXPECT_TRUE(search->Search(u" ,. ", 10, &error).empty());
  EXPECT_EQ(error, SearchError::kBadQuery);
}

TEST_F(SampleBookSearchTest, StoredIndexIsReusedAndADamagedOneRebuilt) {
  std::vector<std::string> first;
  std::string folder;
  {
    auto search = Open();
    ASSERT_TRUE(search->WaitUntilReady());
    first = Paths(search->Search(u"яблоки"));
    folder = search->index_folder();
  }
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(fs::exists(folder + "lumiread.check"));
  // Nothing of the build is left beside the index.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(folder).parent_path().parent_path()), {}), 1);
  {
    auto search = Open();
    ASSERT_TRUE(search->WaitUntilReady());
    EXPECT_TRUE(search->progress().reused);
    EXPECT_EQ(Paths(search->Search(u"яблоки")), first);
  }
  // Each kind of damage: a changed byte in a table, a missing check file, a check file of
  // something else, a table cut short.
  std::vector<std::function<void()>> damages = {
      [&] {
        std::fstream table(folder + "postlist.glass", std::ios::in | std::ios::out | std::ios::binary);
        table.seekp(100);
        table.put('\x5A');
      },
      [&] { fs::remove(folder + "lumiread.check"); },
      [&] { std::ofstream(folder + "lumiread.check") << "0123"; },
      [&] { fs::resize_file(folder + "termlist.glass", fs::file_size(folder + "termlist.glass") / 2); },
  };
  for (size_t i = 0; i < damages.size(); ++i) {
    damages[i]();
    auto search = Open();
    ASSERT_TRUE(search->WaitUntilReady()) << i;
    EXPECT_FALSE(search->progress().reused) << i;
    EXPECT_EQ(Paths(search->Search(u"яблоки")), first) << i;
  }
}

TEST_F(SampleBookSearchTest, EachFileOfTheIndexDamagedInTurnGetsTheIndexRebuilt) {
  std::vector<std::string> first;
  std::string folder;
  std::vector<std::string> names;
  {
    auto search = Open();
    ASSERT_TRUE(search->WaitUntilReady());
    first = Paths(search->Search(u"яблоки"));
    folder = search->index_folder();
  }
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  ASSERT_THAT(names,
              ::testing::IsSupersetOf({"docdata.glass", "postlist.glass", "termlist.glass", "iamglass"}));
  // Damage that the check file does not show: it is written again over the damaged files.
  // Each damage says whether there was anything to damage.
  const std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> damages = {
      {"bytes changed", [](const std::string& path) { return ScrambleFile(path); }},
      {"bytes changed past its head", [](const std::string& path) { return ScrambleFile(path, 100); }},
      {"cut short",
       [](const std::string& path) {
         fs::resize_file(path, fs::file_size(path) / 2);
         return true;
       }},
      {"removed", [](const std::string& path) { return fs::remove(path); }},
  };
  for (const std::string& name : names) {
    for (const auto& [what, damage] : damages) {
      if (!damage(folder + name)) continue;
      if (name != "lumiread.check") WriteCheckAgain(folder);
      auto search = Open();
      ASSERT_TRUE(search->WaitUntilReady()) << name << " " << what;
      // Xapian keeps nothing in its lock file.
      if (name != "flintlock") {
        EXPECT_FALSE(search->progress().reused) << name << " " << what;
      }
      SearchError error = SearchError::kNone;
      EXPECT_EQ(Paths(search->Search(u"яблоки", 50, &error)), first) << name << " " << what;
      EXPECT_EQ(error, SearchError::kNone) << name << " " << what;
    }
  }
}

TEST_F(SampleBookSearchTest, TitlesAreSearchableBeforeThePagesAndProgressIsReported) {
  std::mutex lock;
  std::vector<IndexProgress> seen;
  std::vector<size_t> title_hits;
  std::unique_ptr<BookSearch> search;
  std::promise<void> created;
  std::shared_future<void> ready = created.get_future().share();
  search = std::make_unique<BookSearch>(
      *book_->archive, book_->tree, book_->info, cache_.dir(), [&](const IndexProgress& progress) {
        ready.wait();
        std::lock_guard guard(lock);
        seen.push_back(progress);
        // As the pages begin, every title can be found and no page text yet.
        if (progress.stage == IndexProgress::Stage::kPages && progress.pages_done == 0) {
          title_hits.push_back(search->Search(u"Загадка").size());
          title_hits.push_back(search->Search(u"пальчиках").size());
        }
      });
  created.set_value();
  ASSERT_TRUE(search->WaitUntilReady());
  std::lock_guard guard(lock);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front().stage, IndexProgress::Stage::kTitles);
  EXPECT_EQ(seen.back().stage, IndexProgress::Stage::kReady);
  EXPECT_EQ(seen.back().pages_done, seen.back().pages_total);
  EXPECT_THAT(title_hits, ElementsAre(1u, 0u));
  EXPECT_EQ(search->Search(u"пальчиках").size(), 1u);
}

TEST(HostileBookSearchTest, BrokenHugeAndJunkPagesAreIndexedAsFarAsTheyMakeSense) {
  testing::TempFolder folder{"lumiread-search-hostile"};
  std::string huge = Utf16ToCp1251(u"<body>Начало огромной страницы ");
  while (huge.size() < (size_t{10} << 20)) huge += Utf16ToCp1251(u"слово за словом ");
  huge += Utf16ToCp1251(u"конец</body>");
  std::string junk(256 * 1024, '\0');
  std::mt19937 random(17);
  for (char& c : junk) c = static_cast<char>(random());
  const std::vector<search_test::Page> pages = {
      {u"Сломанная", Utf16ToCp1251(u"<html><body><p>Сломанная <b разметка <i>страница</p>"
                                   u"<script>var x = '<p>спрятано</p>'; <!-- не закрыт")},
      {u"Огромная", huge},
      {u"Мусор", junk},
      {u"Задача", Utf16ToCp1251(u"<body>Мы решали задачу.</body>")},
  };
  ASSERT_TRUE(search_test::WritePagesBook(folder / "book.vfs", pages));
  auto book = search_test::OpenBook(folder / "book.vfs");
  ASSERT_NE(book, nullptr);
  BookSearch search(*book->archive, book->tree, book->info, folder / "cache/");
  ASSERT_TRUE(search.WaitUntilReady());
  EXPECT_THAT(Paths(search.Search(u"страница")), Contains("/Сломанная"));
  EXPECT_TRUE(search.Search(u"спрятано").empty());
  EXPECT_THAT(Paths(search.Search(u"огромная страница")), ElementsAre("/Огромная"));
  EXPECT_THAT(Paths(search.Search(u"слово")), ElementsAre("/Огромная"));
  EXPECT_THAT(Paths(search.Search(u"мусор")), ElementsAre("/Мусор"));
  EXPECT_THAT(Paths(search.Search(u"задачи")), ElementsAre("/Задача"));
}

TEST(HostileBookSearchTest, AnIndexThatFailsWhileSearchedIsSetAsideAndRebuilt) {
  testing::TempFolder folder{"lumiread-search-fails"};
  // Pages enough that the index of words fills many blocks: it reads them as it looks for words.
  std::vector<search_test::Page> pages;
  for (int i = 0; i < 40; ++i) {
    std::u16string text = u"<body>Задача " + Utf8ToUtf16(std::to_string(i)) + u".";
    for (int sentence = 0; sentence < 60; ++sentence)
      text += u" Реши задачу номер " + Utf8ToUtf16(std::to_string(i * 100 + sentence)) + u".";
    pages.push_back({u"Урок " + Utf8ToUtf16(std::to_string(i)), Utf16ToCp1251(text + u"</body>")});
  }
  ASSERT_TRUE(search_test::WritePagesBook(folder / "book.vfs", pages));
  auto book = search_test::OpenBook(folder / "book.vfs");
  ASSERT_NE(book, nullptr);
  std::vector<SearchHit> expected;
  {
    BookSearch search(*book->archive, book->tree, book->info, folder / "elsewhere/");
    ASSERT_TRUE(search.WaitUntilReady());
    expected = search.Search(u"задача");
    ASSERT_EQ(expected.size(), 40u);
  }
  BookSearch search(*book->archive, book->tree, book->info, folder / "cache/");
  ASSERT_TRUE(search.WaitUntilReady());
  // Cut short under the open index, after every check, before it looked for a word.
  fs::resize_file(search.index_folder() + "postlist.glass", 0);
  SearchError error = SearchError::kNone;
  EXPECT_TRUE(search.Search(u"задача", 50, &error).empty());
  EXPECT_EQ(error, SearchError::kRebuilding);
  ASSERT_TRUE(search.WaitUntilReady());
  EXPECT_FALSE(search.progress().reused);
  error = SearchError::kNone;
  const std::vector<SearchHit> again = search.Search(u"задача", 50, &error);
  EXPECT_EQ(error, SearchError::kNone);
  ASSERT_EQ(again.size(), expected.size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].title_path, expected[i].title_path);
    EXPECT_EQ(again[i].snippet, expected[i].snippet);
  }
  // The next run takes the rebuilt index.
  BookSearch next(*book->archive, book->tree, book->info, folder / "cache/");
  ASSERT_TRUE(next.WaitUntilReady());
  EXPECT_TRUE(next.progress().reused);
}

TEST(HostileBookSearchTest, UkrainianBooksAreSearchedByPlainWords) {
  testing::TempFolder folder{"lumiread-search-ua"};
  ASSERT_TRUE(search_test::WritePagesBook(folder / "book.vfs",
                                          {{u"Задачі", Utf16ToCp1251(u"<body>Розв'яжи задачу</body>")}},
                                          u"disktitle=Search\r\nlanguage=ua\r\n"));
  auto book = search_test::OpenBook(folder / "book.vfs");
  ASSERT_NE(book, nullptr);
  BookSearch search(*book->archive, book->tree, book->info, folder / "cache/");
  ASSERT_TRUE(search.WaitUntilReady());
  EXPECT_EQ(search.Search(u"задачу").size(), 1u);
  EXPECT_EQ(search.Search(u"Задачі").size(), 1u);
  EXPECT_TRUE(search.Search(u"задача").empty());
}

TEST(SearchToolTest, PrintsTheHitsBestFirstAsJson) {
  testing::TempFolder home{"lumiread-search-tool"};
  const std::string command = "LUMIREAD_HOME='" + home.path() + "' '" + LUMIREAD_BIN_DIR +
                              "/lumiread-book' search '" SAMPLE_BOOK "' ";
  const testing::CommandResult json_run = testing::RunCommand(command + "задачи --json");
  ASSERT_EQ(json_run.status, 0);
  const nlohmann::json hits = nlohmann::json::parse(json_run.out, nullptr, false);
  ASSERT_TRUE(hits.is_array()) << json_run.out;
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], nlohmann::json({{"path", "/Геометрия/Задача на смекалку"},
                                     {"title", "Задача на смекалку"},
                                     {"snippet", hits[0]["snippet"]}}));
  EXPECT_THAT(hits[0]["snippet"].get<std::string>(), HasSubstr("У Маши три яблока"));
  // The index is kept in the user's cache folder, one folder per book.
  EXPECT_EQ(std::distance(fs::directory_iterator(home / "cache/search"), {}), 1);
  // The second run takes the stored index: the same answer.
  EXPECT_EQ(testing::RunCommand(command + "задачи --json").out, json_run.out);
  // An index damaged behind its check file is built again, and the answer is the same.
  const std::string index_folder = (*fs::directory_iterator(home / "cache/search")).path().string() + "/";
  ScrambleFile(index_folder + "docdata.glass", 100);
  WriteCheckAgain(index_folder);
  EXPECT_EQ(testing::RunCommand(command + "задачи --json").out, json_run.out);
  const testing::CommandResult text_run = testing::RunCommand(command + "задачи");
  EXPECT_EQ(text_run.status, 0);
  EXPECT_THAT(text_run.out, ::testing::StartsWith("/Геометрия/Задача на смекалку\t"));
  EXPECT_EQ(testing::RunCommand(command + "'  ' 2>/dev/null").status, 1);
}

}  // namespace
}  // namespace lumiread
