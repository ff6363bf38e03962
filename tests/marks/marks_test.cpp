// The marks of a book: the JSON file read back as written, bad files refused with their reason
// and kept aside, the store surviving a restart, saves replacing the file whole, merging, and
// the decisions the window applies.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "marks/book_marks.h"
#include "marks/mark_items.h"
#include "marks/marks_store.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using testing::TempFolder;

BookMarks SampleMarks() {
  BookMarks marks;
  marks.marks.push_back(
      {MarkKind::kBookmark, u"/Счёт/Считаем до десяти", u"Считаем до десяти", u"", u"", 1700000000});
  marks.marks.push_back(
      {MarkKind::kPassage, u"/Счёт", u"Счёт", u"Пять \"яблок\"\nи\tгруша 🍐", u"заметка\\", -5});
  marks.summary.push_back({u"/Геометрия/Фигуры", u"Квадрат — это прямоугольник", 1700000100});
  marks.notes = u"Повторить сложение.\r\nСпросить про «фигуры».";
  return marks;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(MarksFileTest, ReadsBackWhatItWrites) {
  const BookMarks marks = SampleMarks();
  MarksError error = MarksError::kNone;
  const std::string text = EncodeMarksFile(marks, &error);
  ASSERT_FALSE(text.empty());
  // Letters stay readable in the file.
  EXPECT_NE(text.find("Считаем до десяти"), std::string::npos);
  EXPECT_NE(text.find("\"format\": \"lumiread-marks\""), std::string::npos);
  BookMarks read;
  ASSERT_TRUE(DecodeMarksFile(text, read, &error)) << DescribeMarksError(error);
  EXPECT_EQ(read, marks);
}

TEST(MarksFileTest, RefusesBadFilesWithTheirReason) {
  const std::string head = R"({"format": "lumiread-marks", "version": 1)";
  const struct {
    std::string text;
    MarksError error;
  } cases[] = {
      {"", MarksError::kDamaged},
      {"{\"format\": \"lumiread-marks\", \"version\": 1, \"marks\": [", MarksError::kDamaged},
      {"\xff\xfe{}", MarksError::kDamaged},
      {head + R"(, "notes": "\ud800"})", MarksError::kDamaged},
      {head + ", \"notes\": \"\xc3\x28\"}", MarksError::kDamaged},
      {"[]", MarksError::kNotMarks},
      {R"({"format": "answers", "version": 1})", MarksError::kNotMarks},
      {R"({"version": 1})", MarksError::kNotMarks},
      {R"({"format": "lumiread-marks", "version": 2})", MarksError::kOtherVersion},
      {R"({"format": "lumiread-marks", "version": 1.5})", MarksError::kOtherVersion},
      {R"({"format": "lumiread-marks", "version": "1"})", MarksError::kDamaged},
      {R"({"format": "lumiread-marks"})", MarksError::kDamaged},
      {head + R"(, "marks": {}})", MarksError::kDamaged},
      {head + R"(, "marks": [{"kind": "note", "path": "/a"}]})", MarksError::kDamaged},
      {head + R"(, "marks": [{"kind": "bookmark"}]})", MarksError::kDamaged},
      {head + R"(, "marks": [{"kind": "bookmark", "path": "/a", "time": 1.5}]})", MarksError::kDamaged},
      {head + R"(, "marks": [{"kind": "bookmark", "path": "/a", "time": 18446744073709551615}]})",
       MarksError::kDamaged},
      {head + R"(, "summary": [{"path": 5}]})", MarksError::kDamaged},
      {head + R"(, "notes": null})", MarksError::kDamaged},
  };
  for (const auto& c : cases) {
    BookMarks marks = SampleMarks();
    MarksError error = MarksError::kNone;
    EXPECT_FALSE(DecodeMarksFile(c.text, marks, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(marks.empty()) << c.text;
  }
}

TEST(MarksFileTest, TakesTheLeastFileAndIgnoresUnknownMembers) {
  BookMarks marks;
  ASSERT_TRUE(
      DecodeMarksFile("\xef\xbb\xbf"
                      R"({"format": "lumiread-marks", "version": 1, "later": [1, {}],
          "marks": [{"kind": "passage", "path": "/a", "text": "x", "colour": "red"}]})",
                      marks));
  ASSERT_EQ(marks.marks.size(), 1u);
  EXPECT_EQ(marks.marks[0], (Mark{MarkKind::kPassage, u"/a", u"", u"x", u"", 0}));
  EXPECT_TRUE(marks.summary.empty());
}

TEST(MarksStoreTest, MarksSurviveARestart) {
  TempFolder folder;
  const std::string path = MarksPath(folder.dir(), "0041");
  EXPECT_EQ(path, folder / "0041.marks");
  {
    std::unique_ptr<MarksStore> store = MarksStore::Open(path);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->marks().empty());
    EXPECT_FALSE(std::filesystem::exists(path)) << "a book never marked leaves no file";
    store->marks() = SampleMarks();
    ASSERT_TRUE(store->Save());
  }
  std::unique_ptr<MarksStore> again = MarksStore::Open(path);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->marks(), SampleMarks());
  EXPECT_FALSE(again->set_aside());
}

TEST(MarksStoreTest, KeepsABadFileAsideWithItsReason) {
  TempFolder folder;
  const std::string path = folder / "book.marks";
  const struct {
    std::string text;
    MarksError reason;
    std::string kept_as;
  } cases[] = {
      {"{\"format\": \"lumiread-marks\", \"version\": 1, \"marks\": [", MarksError::kDamaged, path + ".old"},
      {R"({"format": "lumiread-marks", "version": 7, "marks": "new"})", MarksError::kOtherVersion,
       path + ".old.2"},
      {"PK\x03\x04", MarksError::kDamaged, path + ".old.3"},
  };
  for (const auto& c : cases) {
    WriteText(path, c.text);
    MarksError error = MarksError::kNone;
    std::unique_ptr<MarksStore> store = MarksStore::Open(path, &error);
    ASSERT_NE(store, nullptr) << DescribeMarksError(error);
    ASSERT_TRUE(store->set_aside());
    EXPECT_EQ(store->set_aside()->reason, c.reason);
    EXPECT_EQ(store->set_aside()->kept_as, c.kept_as);
    EXPECT_EQ(ReadText(c.kept_as), c.text) << "the bad file is kept whole";
    EXPECT_TRUE(store->marks().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_EQ(MarksStore::Open("relative.marks"), nullptr);
}

TEST(MarksStoreTest, AFailedSaveLeavesTheOldFileWhole) {
  TempFolder folder;
  const std::string path = folder / "book.marks";
  std::unique_ptr<MarksStore> store = MarksStore::Open(path);
  ASSERT_NE(store, nullptr);
  store->marks() = SampleMarks();
  ASSERT_TRUE(store->Save());
  const std::string saved = ReadText(path);

  // A full disk, as the system sees it: no file may grow past a few bytes.
  store->marks().notes.assign(100000, u'ы');
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  MarksError error = MarksError::kNone;
  const bool saved_big = store->Save(&error);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(saved_big);
  EXPECT_EQ(error, MarksError::kCannotWrite);
  EXPECT_EQ(ReadText(path), saved);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left";
}

TEST(MarksMergeTest, AddsWhatIsNewAndLosesNothing) {
  BookMarks own;
  own.marks.push_back({MarkKind::kBookmark, u"/a", u"A", u"", u"", 1});
  own.marks.push_back({MarkKind::kPassage, u"/a", u"A", u"x", u"mine", 2});
  own.notes = u"own notes";
  BookMarks file;
  file.marks.push_back({MarkKind::kBookmark, u"/a", u"A", u"", u"from the file", 3});
  file.marks.push_back({MarkKind::kPassage, u"/a", u"A", u"x", u"theirs", 4});
  file.marks.push_back({MarkKind::kPassage, u"/b", u"B", u"y", u"", 5});
  file.summary.push_back({u"/b", u"y", 6});
  file.notes = u"file notes";

  MergeMarks(own, file);
  ASSERT_EQ(own.marks.size(), 3u);
  EXPECT_EQ(own.marks[0].note, u"from the file") << "an empty note is filled";
  EXPECT_EQ(own.marks[1].note, u"mine") << "a note of one's own stays";
  EXPECT_EQ(own.marks[2].path, u"/b");
  EXPECT_EQ(own.summary, file.summary);
  EXPECT_EQ(own.notes, u"own notes\n\nfile notes");

  const BookMarks once = own;
  MergeMarks(own, file);
  EXPECT_EQ(own, once) << "merging the same file again changes nothing";
}

TEST(MarkItemsTest, CommandsAddOnceAndSaySo) {
  BookMarks marks;
  const MarkedPage page{u"/Счёт", u"Счёт", u"  \n  "};
  const MarkedPage selected{u"/Счёт", u"Счёт", u"\n Пять яблок \n"};
  const struct {
    MarkOperation operation;
    MarkedPage page;
    AddResult result;
  } steps[] = {
      {MarkOperation::kBookmark, {}, AddResult::kNoPage},
      {MarkOperation::kBookmark, page, AddResult::kAdded},
      {MarkOperation::kBookmark, selected, AddResult::kAlreadyThere},
      {MarkOperation::kPassage, page, AddResult::kNoSelection},
      {MarkOperation::kPassage, selected, AddResult::kAdded},
      {MarkOperation::kPassage, selected, AddResult::kAlreadyThere},
      {MarkOperation::kSummaryEntry, page, AddResult::kNoSelection},
      {MarkOperation::kSummaryEntry, selected, AddResult::kAdded},
      {MarkOperation::kSummaryEntry, selected, AddResult::kAlreadyThere},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(AddMark(marks, step.operation, step.page, 42), step.result);
    EXPECT_FALSE(AddMessage(step.operation, step.result).empty());
  }
  ASSERT_EQ(marks.marks.size(), 2u);
  EXPECT_EQ(marks.marks[0], (Mark{MarkKind::kBookmark, u"/Счёт", u"Счёт", u"", u"", 42}));
  EXPECT_EQ(marks.marks[1].text, u"Пять яблок");
  EXPECT_EQ(marks.summary, (std::vector<SummaryEntry>{{u"/Счёт", u"Пять яблок", 42}}));

  EXPECT_FALSE(DeleteMark(marks, std::nullopt));
  EXPECT_FALSE(DeleteMark(marks, 2));
  EXPECT_TRUE(DeleteMark(marks, 0));
  EXPECT_EQ(marks.marks.size(), 1u);
  EXPECT_EQ(marks.marks[0].kind, MarkKind::kPassage);
}

TEST(MarkItemsTest, LabelsTargetsAndDialogs) {
  const Mark bookmark{MarkKind::kBookmark, u"/Счёт/Считаем до пяти", u"Считаем до пяти", u"", u"", 0};
  EXPECT_EQ(MarkItemLabel(bookmark), u"Считаем до пяти");
  EXPECT_EQ(TargetOf(bookmark), (MarkTarget{bookmark.path, u""}));
  Mark untitled = bookmark;
  untitled.title.clear();
  untitled.note = u"повторить\nзавтра";
  EXPECT_EQ(MarkItemLabel(untitled), u"/Счёт/Считаем до пяти — повторить завтра");

  const Mark passage{MarkKind::kPassage, u"/Счёт", u"Счёт", u"  Раз, два,\n три\tчетыре ", u"", 0};
  EXPECT_EQ(MarkItemLabel(passage), u"«Раз, два, три четыре»");
  EXPECT_EQ(TargetOf(passage), (MarkTarget{u"/Счёт", u"Раз, два,"}));
  EXPECT_EQ(MarkItemTip(passage), u"/Счёт\n  Раз, два,\n три\tчетыре ");
  Mark long_passage = passage;
  long_passage.text = std::u16string(300, u'я');
  EXPECT_EQ(MarkItemLabel(long_passage).size(), 80u);
  EXPECT_EQ(TargetOf(long_passage).highlight.size(), 120u);

  const MarksFileChoice save = SaveMarksChoice(u"Математика: 1/2 класс");
  EXPECT_EQ(save.file_name, u"Математика_ 1_2 класс - пометки.json");
  EXPECT_EQ(SaveMarksChoice(u"..").file_name, u"Книга - пометки.json");
  EXPECT_NE(save.filter.find(u"*.json"), std::u16string::npos);
  EXPECT_EQ(LoadMarksChoice().filter, save.filter);
  EXPECT_EQ(SetAsideMessage(MarksError::kOtherVersion, u"/d/b.marks.old"),
            u"Прежний файл пометок был записан другой версией программы; он сохранён как /d/b.marks.old, "
            u"пометки начаты заново.");
  EXPECT_EQ(MarksFileMessage(MarksError::kOtherVersion, u"/x.json"),
            u"Файл /x.json: файл пометок другой версии программы.");
}

}  // namespace
}  // namespace lumiread
