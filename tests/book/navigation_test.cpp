#include "book/navigation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book_fakes.h"
#include "session/book_session.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

using book_test::FakeBook;
using book_test::Lines;
using book_test::RecordingHost;
using book_test::RecordingTree;

// Members are built in declaration order, so book_, host_ and sink_ must come before session_,
// which takes book_ and host_. The references into the session must come after it. Reordering them
// would bind to objects not yet constructed.
class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() {
    book_.info.Set(u"page-sound", u"/sound/page.wav");
    book_.AddBytes(u"/sound/page.wav", "RIFF-wave");
    // Entry indexes in order: A 0, A1 1, A2 2, A2a 3, A2b 4, A3 5, B 6, C++ 7, Chapter 2 8, Tasks
    // extra 9, Task 10. The expected item 2 and page 2 in the tests below are A2.
    Build(Lines({u"0\tc\tA", u"1\tc\tA1", u"1\tc\tA2", u"2\tc\tA2a", u"2\tc\tA2b", u"1\tc\tA3", u"0\tc\tB",
                 u"1\tc\tC++", u"0\tc\tChapter 2", u"1\tc\tTasks extra", u"1\tc\tTask"}));
  }

  // Passing sink_ makes each parsed entry also an item in the recording tree.
  void Build(std::u16string_view contents) { tree_.Parse(contents, -1, &sink_); }

  // Makes the entry at the title path current and forgets what that recorded.
  void StartAt(const char16_t* path) {
    // A null path leaves the current entry as it is.
    if (path != nullptr) navigation_.SelectNode(tree_.Find(path));
    host_.current_entries.clear();
    host_.waves.clear();
    sink_.selected.clear();
  }

  std::u16string Current() const { return tree_.GetTitlePath(); }

  FakeBook book_;
  RecordingHost host_;
  RecordingTree sink_;
  // The clock always returns the same time, so nothing the session stamps changes between runs.
  BookSession session_{book_, host_, [] { return std::time_t{1700000000}; }};
  ContentTree& tree_ = session_.contents();
  Navigation& navigation_ = session_.navigation();
  PageSound& sound_ = session_.sound();
  const AnswerLog& answers_ = session_.answers();
  PageExchange& exchange_ = session_.page().exchange;
  AddressHandler& handler_ = session_.addresses();
};

// Selecting the entry that is already current neither announces it nor selects its item again.
// Reload announces the current entry even without a change. ShowCurrent asks the tree control to
// scroll its item into view.
TEST_F(NavigationTest, SelectNodeAnnouncesOnlyChangesAndSelectsTheItem) {
  ContentNode* a2 = tree_.Find(u"/A/A2");
  navigation_.SelectNode(a2);
  navigation_.SelectNode(a2);
  EXPECT_EQ(host_.current_entries, std::vector<ContentNode*>{a2});
  EXPECT_EQ(sink_.selected, std::vector<int>{2});
  EXPECT_EQ(tree_.current(), a2);

  navigation_.Reload();  // tells again although nothing changed
  navigation_.ShowCurrent();
  EXPECT_EQ(host_.current_entries, (std::vector<ContentNode*>{a2, a2}));
  EXPECT_EQ(sink_.visible, std::vector<int>{2});
}

TEST_F(NavigationTest, GoRootOfEmptyBookAnnouncesAnEmptyPage) {
  Build(u"");
  navigation_.GoRoot();
  EXPECT_EQ(host_.current_entries, std::vector<ContentNode*>{nullptr});
}

TEST_F(NavigationTest, HandlesGoAndInnerAddresses) {
  const struct {
    const char16_t* from;  // current entry before, null for none
    const char16_t* url;
    const char16_t* to;  // current entry after
    size_t sounds;
  } cases[] = {
      {u"/A/A2", u"go://NEXT/", u"/A/A3", 1},
      {u"/A/A3", u"go://next/", u"/A/A3", 1},  // the sound plays even when there is nowhere to go
      {u"/A/A3", u"go://next-roll/", u"/A/A1", 1},
      {u"/Chapter 2", u"go://next-roll/", u"/A", 1},  // top level rolls to the root
      {u"/A/A1", u"go://prev/", u"/A/A1", 1},
      {u"/A/A1", u"go://prev-roll/", u"/A/A3", 1},
      {u"/A/A3", u"go://Prev/", u"/A/A2", 1},
      {u"/A", u"go://in-2-1", u"/A/A2/A2a", 2},
      {u"/A", u"go://in-0-1", u"/A/A1", 1},
      {u"/A", u"go://in-2-9", u"/A/A2", 2},
      {u"/A", u"go://in/", u"/A/A1", 1},
      {u"/A/A2/A2b", u"go://out-3", u"/A", 1},
      {u"/A/A2/A2b", u"go://out/", u"/A/A2", 1},
      {u"/A/A2/A2b", u"go://home/", u"/A", 1},
      {u"/A/A2/A2b", u"go://out--1", u"/A", 1},
      {u"/B/C++", u"go://root/", u"/A", 1},
      {u"/A/A2", u"go://this-3", u"/A/A3", 1},
      {u"/A/A2", u"go://this-9", u"/A/A2", 1},
      {u"/A/A2", u"go://this-0", u"/A/A2", 0},
      {u"/A/A2", u"go://out-0", u"/A/A2", 0},
      {u"/A/A2", u"go://in-x", u"/A/A2", 0},
      {u"/A/A2", u"go://next", u"/A/A2", 0},  // fixed forms need their trailing "/"
      {u"/A/A2", u"go://somewhere/", u"/A/A2", 0},
      {nullptr, u"go://next/", u"", 1},  // moves need a current entry
      {u"/A", u"inner://Chapter%202/Task#x", u"/Chapter 2/Task", 1},
      {u"/A", u"INNER://chapter%202/tas", u"/Chapter 2/Tasks extra", 1},
      {u"/A", u"inner://B/C%2B%2B", u"/B/C++", 1},
      {u"/A", u"inner://Nowhere", u"/A", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
    // The current entry is cleared first so a null "from" really starts with none.
    tree_.SetCurrent(nullptr);
    StartAt(c.from);
    EXPECT_TRUE(handler_.HandleUrl(c.url));
    EXPECT_EQ(Current(), c.to);
    EXPECT_EQ(host_.waves, std::vector<std::string>(c.sounds, "RIFF-wave"));
    const bool moved = std::u16string(c.to) != (c.from ? c.from : u"");
    // Only a change of current entry is announced, so an unchanged title path means nothing was
    // recorded.
    EXPECT_EQ(host_.current_entries.empty(), !moved);
    if (moved) {
      EXPECT_EQ(host_.current_entries.back(), tree_.current());
    }
  }
}

TEST_F(NavigationTest, LetsTheBrowserLoadOtherAddresses) {
  const struct {
    const char16_t* url;
    bool taken;
  } cases[] = {{u"res://ieframe.dll/navcancl.htm", true},
               {u"RES://x", true},
               {u"start-path:x", true},
               {u"http://example.org/", false},
               {u"about:blank", false},
               {u"go:/next/", false},
               {u"", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(handler_.HandleUrl(c.url), c.taken);
  }
  EXPECT_TRUE(host_.current_entries.empty());
}

TEST_F(NavigationTest, MovieCommandsTurnPagesAndSetTheSession) {
  StartAt(u"/A/A1");
  handler_.HandleMovieMessage("cmd=go://next");
  EXPECT_EQ(Current(), u"/A/A2");
  handler_.HandleMovieMessage("cmd=GO://NEXT");
  EXPECT_EQ(Current(), u"/A/A3");
  handler_.HandleMovieMessage("cmd=go://");       // nothing after the scheme
  handler_.HandleMovieMessage("cmd=go://prev/");  // becomes go://prev// and matches nothing
  handler_.HandleMovieMessage("Cmd=go://prev");   // prefixes are case-sensitive
  EXPECT_EQ(Current(), u"/A/A3");
  EXPECT_EQ(host_.waves.size(), 2u);

  // The message carries windows-1251 bytes, and the exchange keeps the decoded UTF-16 text.
  handler_.HandleMovieMessage("session=" + Utf16ToCp1251(u"Привет=1"));
  EXPECT_EQ(exchange_.session, u"Привет=1");
}

// A text is stored only when it differs from the last text remembered for the current page. The
// movie's StoreInfo and the HTML page's HandleStoreInfo share that memory. The sequence right,
// right, right, wrong, right therefore stores three entries and saves three times. The book state
// keeps the latest text under the page's title path.
TEST_F(NavigationTest, StoresEachNewAnswerTextForTheCurrentPage) {
  handler_.HandleStoreInfo(u"Type=right");  // no current entry: nowhere to store it
  EXPECT_TRUE(answers_.entries().empty());

  StartAt(u"/A/A2");
  handler_.HandleMovieMessage("StoreInfo=Type=right");
  handler_.HandleMovieMessage("StoreInfo=Type=right");
  handler_.HandleStoreInfo(u"Type=right");  // the HTML page's poll shares the remembered text
  handler_.HandleStoreInfo(u"Type=wrong&Enter=Три");
  handler_.HandleMovieMessage("StoreInfo=Type=right");

  std::vector<std::string> texts;
  for (const auto& [key, entry] : answers_.entries()) {
    EXPECT_EQ(key.page, 2);
    EXPECT_EQ(entry.page_path, u"/A/A2");
    texts.push_back(entry.text);
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Type=right", Utf16ToCp1251(u"Type=wrong&Enter=Три"), "Type=right"}));
  EXPECT_EQ(host_.state.GetString(u"/A/A2"), u"Type=right");
  EXPECT_EQ(host_.saves, 3);

  // The next page's assembly puts that page's stored text in the exchange: the same answer
  // on the new page is new for it.
  StartAt(u"/A");
  // The test fills stored_info itself, as building the next page would.
  exchange_.stored_info = host_.state.GetString(u"/A");
  handler_.HandleMovieMessage("StoreInfo=Type=right");
  EXPECT_EQ(answers_.entries().size(), 4u);
  EXPECT_EQ(host_.state.GetString(u"/A"), u"Type=right");
}

// link.txt maps start names to title paths. A name whose path is not found, or a name not listed,
// falls back to the root A. An empty name resumes the book state's "content-path" unless
// "store-content" is "false". Each case announces exactly one entry.
TEST_F(NavigationTest, OpensTheStartPage) {
  book_.Add(u"/book/link.txt", Lines({u"lesson=/Chapter 2/Task", u"broken=/Nowhere"}));
  const struct {
    const char16_t* start;
    const char16_t* store_content;  // BookInfo "store-content"; null when absent
    const char16_t* to;
  } cases[] = {
      {u"lesson", u"false", u"/Chapter 2/Task"},
      {u"broken", nullptr, u"/A"},
      {u"absent", nullptr, u"/A"},
      {u"", nullptr, u"/B/C++"},
      {u"", u"true", u"/B/C++"},
      {u"", u"false", u"/A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start, c.start + std::char_traits<char16_t>::length(c.start)));
    book_.info.Remove(u"store-content");
    if (c.store_content != nullptr) book_.info.Set(u"store-content", c.store_content);
    // The lower-case "/b/c" resolves through Find's case-insensitive prefix match to "/B/C++".
    host_.state.Set(u"content-path", u"/b/c");
    tree_.SetCurrent(nullptr);
    StartAt(nullptr);
    navigation_.OpenStartPage(c.start);
    EXPECT_EQ(Current(), c.to);
    EXPECT_EQ(host_.current_entries.size(), 1u);
  }
}

// RememberPosition writes the current title path to "content-path" and saves. With "store-content"
// set to "false", it does neither.
TEST_F(NavigationTest, RemembersThePositionWhenTheBookStoresIt) {
  StartAt(u"/A/A2/A2b");
  navigation_.RememberPosition();
  EXPECT_EQ(host_.state.GetString(u"content-path"), u"/A/A2/A2b");
  EXPECT_EQ(host_.saves, 1);

  book_.info.Set(u"store-content", u"false");
  StartAt(u"/B");
  navigation_.RememberPosition();
  EXPECT_EQ(host_.state.GetString(u"content-path"), u"/A/A2/A2b");
  EXPECT_EQ(host_.saves, 1);
}

// The wave bytes are read once and kept for later plays. While the host is closing, with an empty
// sound name, or when the file is missing, nothing plays. The missing file is still looked up only
// once across two plays.
TEST_F(NavigationTest, PageSoundReadsItsFileOnceAndStaysQuietWhenItCannot) {
  sound_.Play();
  sound_.Play();
  EXPECT_EQ(host_.waves.size(), 2u);
  EXPECT_EQ(book_.reads[u"/sound/page.wav"], 1);

  host_.closing = true;
  sound_.Play();
  host_.closing = false;
  book_.info.Set(u"page-sound", u"");
  sound_.Play();
  book_.info.Set(u"page-sound", u"/sound/missing.wav");
  sound_.Play();
  sound_.Play();
  EXPECT_EQ(host_.waves.size(), 2u);
  EXPECT_EQ(book_.reads[u"/sound/missing.wav"], 1);
}

// "start://" addresses open files inside the program's folder and nothing outside it.
class StartAddressTest : public NavigationTest {
 protected:
  // mkdtemp replaces the X's in place, so it needs the writable buffer of templ. The folder holds
  // program/docs/"read me.pdf", program/Справка/Файл.TXT, and outside.txt next to program.
  // link-out points outside the program folder and link-in points inside it.
  StartAddressTest() {
    std::string templ = (std::filesystem::temp_directory_path() / "lumiread-start-XXXXXX").string();
    root_ = ::mkdtemp(templ.data());
    host_.program_folder = (root_ / "program").string();
    std::filesystem::create_directories(root_ / "program" / "docs");
    std::ofstream(root_ / "program" / "docs" / "read me.pdf") << "pdf";
    std::filesystem::create_directories(root_ / "program" / "Справка");
    std::ofstream(root_ / "program" / "Справка" / "Файл.TXT") << "help";
    std::ofstream(root_ / "outside.txt") << "secret";
    std::filesystem::create_symlink(root_ / "outside.txt", root_ / "program" / "link-out");
    std::filesystem::create_symlink(root_ / "program" / "docs" / "read me.pdf",
                                    root_ / "program" / "link-in");
  }
  // remove_all deletes the symlinks themselves without following them.
  ~StartAddressTest() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

// Accepted forms are percent escapes, doubled slashes, backslashes as separators, names matched
// regardless of letter case (Cyrillic too), and a symlink that stays inside the folder. The system
// is handed the file's canonical path. Refused forms are paths climbing out with "..", a symlink
// leading outside, an absolute path and a missing file. A refusal shows the program folder joined
// with the address text after the scheme, written as given.
TEST_F(StartAddressTest, OpensOnlyExistingFilesInsideTheProgramFolder) {
  // canonical resolves every symlink in the path, including any in the temporary folder's own
  // location, to match what is opened.
  const std::string inside = std::filesystem::canonical(root_ / "program" / "docs" / "read me.pdf").string();
  const std::string help = std::filesystem::canonical(root_ / "program" / "Справка" / "Файл.TXT").string();
  const struct {
    const char16_t* url;
    std::string opened;  // the file handed to the system, empty when refused
    const char* shown;   // the path in the refusal, relative to the program folder
  } cases[] = {
      {u"start://docs/read%20me.pdf", inside, nullptr},
      {u"START://docs//read me.pdf", inside, nullptr},
      {u"start://link-in", inside, nullptr},
      {u"start://DOCS/Read%20Me.PDF", inside, nullptr},
      {u"start://docs\\read me.pdf", inside, nullptr},
      {u"start://справка\\файл.txt", help, nullptr},
      {u"start://СПРАВКА/ФАЙЛ.txt", help, nullptr},
      {u"start://DOCS\\..\\..\\Outside.TXT", "", "/DOCS\\..\\..\\Outside.TXT"},
      {u"start://LINK-OUT", "", "/LINK-OUT"},
      {u"start://../outside.txt", "", "/../outside.txt"},
      {u"start://docs/../../outside.txt", "", "/docs/../../outside.txt"},
      {u"start:///etc/passwd", "", "//etc/passwd"},
      {u"start://link-out", "", "/link-out"},
      {u"start://missing.txt", "", "/missing.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.url));
    host_.opened.clear();
    host_.messages.clear();
    EXPECT_TRUE(handler_.HandleUrl(c.url));
    EXPECT_EQ(host_.opened,
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
    if (c.shown == nullptr) {
      EXPECT_TRUE(host_.messages.empty());
    } else {
      ASSERT_EQ(host_.messages.size(), 1u);
      EXPECT_EQ(host_.messages[0].first,
                u"Не удалось открыть файл " + Utf8ToUtf16(host_.program_folder + c.shown));
      EXPECT_EQ(host_.messages[0].second, u"Ошибка");
    }
  }
}

TEST_F(StartAddressTest, ReportsAFileTheSystemCouldNotOpen) {
  // The host now reports failure, so even an accepted file ends in the same message, showing the
  // percent-decoded path.
  host_.open_succeeds = false;
  EXPECT_TRUE(handler_.HandleUrl(u"start://docs/read%20me.pdf"));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].first,
            u"Не удалось открыть файл " + Utf8ToUtf16(host_.program_folder + "/docs/read me.pdf"));
}

}  // namespace
}  // namespace lumiread
