// The marks of a book: the JSON file read back as written, bad files refused with their reason
// and kept aside, files past the limits refused, the store surviving a restart, saves replacing
// the file whole, merging (checked against the first, plain reader and merge), and the decisions
// the window applies.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "marks/book_marks.h"
#include "marks/mark_items.h"
#include "marks/marks_store.h"
#include "marks/reference_marks.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using testing::TempFolder;

// Builds the round-trip sample. It has Cyrillic letters, quotes, a newline, a tab, a trailing
// backslash and a character outside the basic plane (two UTF-16 units), plus a negative time and
// CRLF in the notes. Together these exercise every kind of escaping the writer and reader must
// agree on.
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

// Reads the whole file in binary, so the comparisons see the exact bytes on disk. A file that
// cannot be opened yields an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that is closed at the end of the statement, so the bytes are on disk
// before the caller's next step. Binary mode keeps "\r\n" and other bytes as given.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file of count marks as small as a mark can be, all alike.
std::string CompactMarksFile(size_t count, const std::string& list = "marks") {
  // A mark needs both kind and path, and a summary entry needs only path, so these are the
  // smallest items each list accepts. For example, CompactMarksFile(2) gives the header followed
  // by "marks":[{"kind":"bookmark","path":"/"},{"kind":"bookmark","path":"/"}].
  std::string text = R"({"format":"lumiread-marks","version":1,")" + list + R"(":[)";
  const std::string item = list == "marks" ? R"({"kind":"bookmark","path":"/"})" : R"({"path":"/"})";
  // A comma goes before every item but the first, so count 0 gives an empty list "[]".
  for (size_t i = 0; i < count; ++i) (text += i == 0 ? "" : ",") += item;
  return text + "]}";
}

// The file reads as the first reader read it: the same marks, or the same reason.
void ExpectReadAsTheFirstReader(const std::string& text) {
  BookMarks marks;
  BookMarks expected;
  MarksError error = MarksError::kNone;
  // The reference reports only a reason, with kNone meaning success. The reader under test reports
  // success as a bool and the reason through the pointer.
  const MarksError expected_error = marks_reference::DecodeMarksFile(text, expected);
  EXPECT_EQ(DecodeMarksFile(text, marks, &error), expected_error == MarksError::kNone) << text;
  // The reason is compared only on refusal, since nothing here requires the reader to write kNone
  // when it succeeds.
  if (expected_error != MarksError::kNone) {
    EXPECT_EQ(error, expected_error) << text;
  }
  // Compared in both outcomes, so a refused file must leave the marks empty, as the reference does
  // by resetting them.
  EXPECT_EQ(marks, expected) << text;
}

// JSON text with the names and values a marks file has, well-formed marks more often than not,
// members twice, of other types, unknown and nested.
class RandomMarksText {
 public:
  // A fixed seed makes every generated file, and so every failure, repeat from run to run.
  explicit RandomMarksText(uint32_t seed) : random_(seed) {}

  // In 10% of cases the file is any value, often not an object at all. Otherwise it gets up to six
  // members whose names come from a list holding "marks" twice, so repeated members are frequent.
  std::string File() {
    if (Chance(10)) return Any(0);
    std::string text = "{";
    const int members = Below(7);
    for (int i = 0; i < members; ++i) {
      static const char* const kNames[] = {"format", "version", "marks", "summary",
                                           "notes",  "later",   "marks"};
      const std::string name = kNames[Below(7)];
      text += (i == 0 ? "" : ",") + Quoted(name) + ":";
      // In 15% of cases a known name gets an arbitrary value, to reach the reader's type checks.
      if (Chance(15)) {
        text += Any(1);
      } else if (name == "format") {
        // In 10% of cases the format is a near miss that must be refused as not a marks file.
        text += Chance(10) ? R"("lumiread-marksx")" : R"("lumiread-marks")";
      } else if (name == "version") {
        // Among the four good "1"s are a float, a negative, an exponent form and a value beyond
        // 64-bit unsigned. These probe how the version's number type decides between kDamaged and
        // kOtherVersion.
        static const char* const kVersions[] = {"1",  "1", "1", "1.0", "2", "-1", "18446744073709551617",
                                                "1e0"};
        text += kVersions[Below(8)];
      } else if (name == "marks" || name == "summary") {
        text += List(name == "marks");
      } else {
        text += Scalar();
      }
    }
    // Most files name their format and version.
    if (Chance(80)) text += std::string(members == 0 ? "" : ",") + R"("format":"lumiread-marks","version":1)";
    return text + "}";
  }

 private:
  // True with probability percent/100, up to the slight bias of the modulo in Below.
  bool Chance(int percent) { return Below(100) < percent; }
  // Returns 0 to n-1. n must be positive, because Below(0) would divide by zero. Every caller here
  // passes a constant of at least 4.
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  static std::string Quoted(const std::string& text) { return '"' + text + '"'; }

  // Includes int64 max, max + 1 and min, so that times land exactly on and just past the edge of
  // int64_t.
  std::string Scalar() {
    static const char* const kScalars[] = {R"("")",
                                           R"("/a")",
                                           R"("x")",
                                           R"("bookmark")",
                                           R"("passage")",
                                           R"("passage")",
                                           R"("заметка")",
                                           "0",
                                           "-5",
                                           "1700000000",
                                           "9223372036854775807",
                                           "9223372036854775808",
                                           "-9223372036854775808",
                                           "1.5",
                                           "true",
                                           "null"};
    // The bound 16 must stay equal to the number of entries in kScalars, or the index leaves the
    // array.
    return kScalars[Below(16)];
  }

  // Recursion stops past depth 4, and 60% of calls return a scalar, so trees stay small. Object
  // keys include names the reader knows, which must be ignored when they sit inside unknown
  // members.
  std::string Any(int depth) {
    if (depth > 4 || Chance(60)) return Scalar();
    const bool object = Chance(50);
    std::string text = object ? "{" : "[";
    const int count = Below(4);
    for (int i = 0; i < count; ++i) {
      static const char* const kNames[] = {"kind", "path", "text", "marks", "x"};
      text += i == 0 ? "" : ",";
      if (object) text += Quoted(kNames[Below(5)]) + ":";
      text += Any(depth + 1);
    }
    return text + (object ? "}" : "]");
  }

  // Each item starts valid, holding the kind and path a mark needs or the path a summary entry
  // needs. It then gets zero to three extra fields, which may repeat "path", add the unknown
  // "colour", or carry a wrong-typed value. In 10% of cases the item is replaced by an arbitrary
  // value.
  std::string List(bool marks) {
    std::string text = "[";
    const int count = Below(5);
    for (int i = 0; i < count; ++i) {
      text += i == 0 ? "" : ",";
      if (Chance(10)) {
        text += Any(2);
        continue;
      }
      static const char* const kFields[] = {"kind", "path", "title",  "text",
                                            "note", "time", "colour", "path"};
      std::string item = marks ? R"({"kind":"passage","path":"/a")" : R"({"path":"/a")";
      for (int f = Below(4); f > 0; --f) {
        const std::string field = kFields[Below(8)];
        // Times run from -10 to 1989, so negative times occur. In 20% of cases any field,
        // including kind, gets an arbitrary value instead.
        std::string value = Chance(20)          ? Any(3)
                            : field == "kind"   ? (Chance(50) ? R"("bookmark")" : R"("passage")")
                            : field == "time"   ? std::to_string(Below(2000) - 10)
                            : field == "colour" ? "[1,{}]"
                                                : Quoted(Chance(50) ? "x" : "y");
        item += "," + Quoted(field) + ":" + value;
      }
      text += item + "}";
    }
    return text + "]";
  }

  std::mt19937 random_;
};

TEST(MarksFileTest, ReadsBackWhatItWrites) {
  const BookMarks marks = SampleMarks();
  MarksError error = MarksError::kNone;
  // An empty result is how EncodeMarksFile signals failure, as the limits test below relies on.
  const std::string text = EncodeMarksFile(marks, &error);
  ASSERT_FALSE(text.empty());
  // Letters stay readable in the file.
  EXPECT_NE(text.find("Считаем до десяти"), std::string::npos);
  // Checks the writer's layout: the format comes first in the text searched, written with a space
  // after the colon.
  EXPECT_NE(text.find("\"format\": \"lumiread-marks\""), std::string::npos);
  BookMarks read;
  ASSERT_TRUE(DecodeMarksFile(text, read, &error)) << DescribeMarksError(error);
  EXPECT_EQ(read, marks);
}

TEST(MarksFileTest, RefusesBadFilesWithTheirReason) {
  // Left open, without the closing brace, so each case can append members and close the object
  // itself.
  const std::string head = R"({"format": "lumiread-marks", "version": 1)";
  // The reasons follow the reference reader's order of checks. Text that is not JSON is kDamaged.
  // A non-object or a missing or wrong format is kNotMarks. A missing or non-numeric version is
  // kDamaged. A numeric version that is not the integer 1 is kOtherVersion. Any bad content after
  // that is kDamaged.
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
  // Three bytes come before the object, and unknown members appear both at the top and inside a
  // mark. The file must still read.
  ASSERT_TRUE(
      DecodeMarksFile("\xef\xbb\xbf"
                      R"({"format": "lumiread-marks", "version": 1, "later": [1, {}],
          "marks": [{"kind": "passage", "path": "/a", "text": "x", "colour": "red"}]})",
                      marks));
  ASSERT_EQ(marks.marks.size(), 1u);
  // Absent title and note read as empty strings and an absent time as 0.
  EXPECT_EQ(marks.marks[0], (Mark{MarkKind::kPassage, u"/a", u"", u"x", u"", 0}));
  EXPECT_TRUE(marks.summary.empty());
}

TEST(MarksFileTest, ReadsEveryFileAsTheFirstReaderDid) {
  const std::string head = R"({"format": "lumiread-marks", "version": 1)";
  // Each case is one where a faster reader could plausibly disagree with the tree-based reference.
  // Examples are repeated members, known names nested in unknown members, wrong item types, and
  // numbers at the edges of int64 and uint64.
  const std::string cases[] = {
      // The last of members named alike counts, at every level.
      R"({"format": "x", "format": "lumiread-marks", "version": 2, "version": 1})",
      R"({"format": "lumiread-marks", "format": "x", "version": 1})",
      head + R"(, "marks": [{"kind": 5}], "marks": [{"kind": "bookmark", "path": "/b"}]})",
      head + R"(, "marks": [{"kind": "bookmark", "path": "/b"}], "marks": 7})",
      head + R"(, "notes": 5, "notes": "last"})",
      head + R"(, "notes": "first", "notes": []})",
      head + R"(, "marks": [{"kind": "bookmark", "path": 1, "path": "/a", "time": 1.5, "time": 3}]})",
      head + R"(, "marks": [{"kind": "passage", "path": "/a", "note": "n", "note": {"x": 1}}]})",
      head + R"(, "summary": [{"path": "/a", "text": "t"}], "summary": [{"path": "/b"}, {"path": "/c"}]})",
      // Names written with escapes are the same names; members of a summary entry that a mark
      // has are not the entry's.
      R"({"format": "lumiread-marks", "version": 1, "marks": [{"kind": "bookmark", "path": "/a"}]})",
      head + R"(, "summary": [{"path": "/a", "kind": 5, "title": [], "note": null}]})",
      // Unknown members of any shape, at every level, and known ones inside them.
      head + R"(, "later": {"marks": 5, "format": "x", "deep": [[[[{"notes": 1}]]]]}, "notes": "n"})",
      head + R"(, "marks": [{"kind": "bookmark", "path": "/a", "colour": {"marks": [1, 2]}}]})",
      // Wrong types inside the lists, also nested.
      head + R"(, "marks": [[{"kind": "bookmark", "path": "/a"}]]})",
      head + R"(, "marks": [{"kind": "bookmark", "path": ["/a"]}]})",
      head + R"(, "marks": [{"kind": "bookmark", "path": "/a"}, 5]})",
      head + R"(, "summary": {"path": "/a"}})",
      head + R"(, "summary": [null]})",
      // Versions and times at the edges of their types.
      R"({"format": "lumiread-marks", "version": 18446744073709551617})",
      R"({"format": "lumiread-marks", "version": 18446744073709551615})",
      R"({"format": "lumiread-marks", "version": -1})",
      R"({"format": "lumiread-marks", "version": 1e0})",
      R"({"format": "lumiread-marks", "version": true})",
      head + R"(, "marks": [{"kind": "bookmark", "path": "/a", "time": 9223372036854775807}]})",
      head + R"(, "marks": [{"kind": "bookmark", "path": "/a", "time": 9223372036854775808}]})",
      head + R"(, "marks": [{"kind": "bookmark", "path": "/a", "time": -9223372036854775808}]})",
      head + R"(, "summary": [{"path": "/a", "time": -1}]})",
      // Not a file of marks at all, or not JSON.
      R"([{"format": "lumiread-marks", "version": 1}])",
      R"("lumiread-marks")",
      head + "} x",
      head + R"(, "marks": [{"kind": "bookmark", "path": "/a"})",
      "\xef\xbb\xbf" + head + "}",
  };
  for (const std::string& text : cases) ExpectReadAsTheFirstReader(text);
  RandomMarksText random(7);
  // 5000 generated files from seed 11 of RandomMarksText... more precisely seed 7, so any mismatch
  // can be replayed by rerunning.
  for (int i = 0; i < 5000; ++i) ExpectReadAsTheFirstReader(random.File());
}

TEST(MarksFileTest, RefusesFilesPastTheLimitsAndNamesThem) {
  // As many marks and summary entries as a file may hold are read; one more is refused.
  for (const std::string list : {"marks", "summary"}) {
    BookMarks marks;
    MarksError error = MarksError::kNone;
    EXPECT_TRUE(DecodeMarksFile(CompactMarksFile(kMaxMarkCount, list), marks, &error)) << list;
    EXPECT_EQ(list == "marks" ? marks.marks.size() : marks.summary.size(), kMaxMarkCount);
    EXPECT_FALSE(DecodeMarksFile(CompactMarksFile(kMaxMarkCount + 1, list), marks, &error)) << list;
    EXPECT_EQ(error, MarksError::kTooManyMarks);
    EXPECT_TRUE(marks.empty());
  }
  BookMarks marks;
  MarksError error = MarksError::kNone;
  // A run of spaces is not JSON. Getting kTooLarge rather than kDamaged shows that the size is
  // checked before any parsing.
  EXPECT_FALSE(DecodeMarksFile(std::string(kMaxMarksFileSize + 1, ' '), marks, &error));
  EXPECT_EQ(error, MarksError::kTooLarge);

  // A file past the size is not even read: here one of 10 million marks' size, holding nothing.
  TempFolder folder;
  const std::string huge = folder / "huge.json";
  WriteText(huge, "");
  // resize_file extends the empty file to 320,000,000 zero bytes without the test writing them.
  // LoadMarksFile must refuse it by its size alone.
  std::filesystem::resize_file(huge, 320'000'000);
  EXPECT_FALSE(LoadMarksFile(huge, marks, &error));
  EXPECT_EQ(error, MarksError::kTooLarge);

  // The book's own file past the limits is kept aside, and the reader told which limit.
  const std::string own = MarksPath(folder.dir(), "book");
  WriteText(own, CompactMarksFile(kMaxMarkCount + 1));
  // Open does not fail on a file past the limits. It returns a store with empty marks and records
  // the set-aside file and its reason.
  std::unique_ptr<MarksStore> store = MarksStore::Open(own);
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->set_aside());
  EXPECT_EQ(store->set_aside()->reason, MarksError::kTooManyMarks);
  // The count in the message uses a no-break space (U+00A0) as the thousands separator, so the
  // number never wraps across lines.
  EXPECT_EQ(SetAsideMessage(MarksError::kTooManyMarks, u"/d/b.marks.old"),
            u"Прежний файл пометок содержит больше 200\u00a0000 пометок или записей конспекта; он сохранён "
            u"как /d/b.marks.old, пометки начаты заново.");
  EXPECT_EQ(MarksFileMessage(MarksError::kTooLarge, u"/x.json"),
            u"Файл /x.json: больше 64\u00a0МБ, такого файла пометок не бывает.");
  EXPECT_EQ(DescribeMarksError(MarksError::kTooLarge), "larger than a marks file may be (64 MiB)");
  EXPECT_EQ(DescribeMarksError(MarksError::kTooManyMarks),
            "more marks or summary entries than a marks file may hold (200000 of each)");

  // Nothing is written that could not be read back.
  BookMarks too_many;
  // Only the summary is over the limit, which shows each list is counted on its own when writing
  // too.
  too_many.summary.resize(kMaxMarkCount + 1);
  EXPECT_TRUE(EncodeMarksFile(too_many, &error).empty());
  EXPECT_EQ(error, MarksError::kTooManyMarks);
  BookMarks too_large;
  // Each 'я' takes two bytes in UTF-8, so half the limit in letters is already the whole limit in
  // bytes. The JSON around the notes pushes the file past it.
  too_large.notes.assign(kMaxMarksFileSize / 2, u'я');
  EXPECT_FALSE(SaveMarksFile(own, too_large, &error));
  EXPECT_EQ(error, MarksError::kTooLarge);
  EXPECT_FALSE(std::filesystem::exists(own));
}

TEST(MarksStoreTest, MarksSurviveARestart) {
  TempFolder folder;
  const std::string path = MarksPath(folder.dir(), "0041");
  // MarksPath joins the folder and the name and adds ".marks".
  EXPECT_EQ(path, folder / "0041.marks");
  {
    std::unique_ptr<MarksStore> store = MarksStore::Open(path);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->marks().empty());
    EXPECT_FALSE(std::filesystem::exists(path)) << "a book never marked leaves no file";
    // marks() returns a reference that can be changed, and Save writes whatever it holds at that
    // moment.
    store->marks() = SampleMarks();
    ASSERT_TRUE(store->Save());
  }
  std::unique_ptr<MarksStore> again = MarksStore::Open(path);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->marks(), SampleMarks());
  // A good file is read in place, with nothing set aside.
  EXPECT_FALSE(again->set_aside());
}

TEST(MarksStoreTest, KeepsABadFileAsideWithItsReason) {
  TempFolder folder;
  // All three cases reuse one path. Each kept copy stays in the folder, so the next one gets the
  // following free name: ".old", then ".old.2", then ".old.3".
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
  // A relative path is refused: Open returns no store.
  EXPECT_EQ(MarksStore::Open("relative.marks"), nullptr);
}

TEST(MarksStoreTest, AFailedSaveLeavesTheOldFileWhole) {
  TempFolder folder;
  const std::string path = folder / "book.marks";
  std::unique_ptr<MarksStore> store = MarksStore::Open(path);
  ASSERT_NE(store, nullptr);
  store->marks() = SampleMarks();
  ASSERT_TRUE(store->Save());
  // The first, successful save is the content that must survive the failed one.
  const std::string saved = ReadText(path);

  // A full disk, as the system sees it: no file may grow past a few bytes.
  store->marks().notes.assign(100000, u'ы');
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead, as a full disk would.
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
  // The old file is byte for byte unchanged, so the save wrote elsewhere and only replaces the
  // file when the whole write succeeds.
  EXPECT_EQ(ReadText(path), saved);
  size_t files = 0;
  // Only the saved file may remain in the folder: no leftover temporary file.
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

  // Marks are matched by kind, path and text. Own mark 0 matches file mark 0 and own mark 1
  // matches file mark 1. File mark 2, on page /b, is new.
  MergeMarks(own, file);
  ASSERT_EQ(own.marks.size(), 3u);
  EXPECT_EQ(own.marks[0].note, u"from the file") << "an empty note is filled";
  EXPECT_EQ(own.marks[1].note, u"mine") << "a note of one's own stays";
  // New marks are appended after the book's own, in file order.
  EXPECT_EQ(own.marks[2].path, u"/b");
  EXPECT_EQ(own.summary, file.summary);
  // The notes are joined with a blank line, "\n\n", because "file notes" does not occur inside
  // "own notes".
  EXPECT_EQ(own.notes, u"own notes\n\nfile notes");

  const BookMarks once = own;
  // On the second merge every mark is found, every summary entry is known, and "file notes" is now
  // contained in the book's notes, so nothing changes.
  MergeMarks(own, file);
  EXPECT_EQ(own, once) << "merging the same file again changes nothing";
}

// Both merges of from into into give the same marks.
void ExpectMergedAsTheFirstMerge(const BookMarks& into, const BookMarks& from, const std::string& what) {
  BookMarks merged = into;
  BookMarks expected = into;
  marks_reference::MergeMarks(expected, from);
  EXPECT_TRUE(MergeMarks(merged, from)) << what;
  EXPECT_EQ(merged, expected) << what;
}

TEST(MarksMergeTest, MergesAsTheFirstMergeDid) {
  const Mark bookmark{MarkKind::kBookmark, u"/a", u"A", u"", u"", 1};
  const Mark passage{MarkKind::kPassage, u"/a", u"A", u"x", u"", 2};
  // Sets a mark's note and time. Time is not part of a mark's identity, so a changed time alone
  // never makes a mark new.
  auto with = [](Mark mark, std::u16string note, int64_t time = 9) {
    mark.note = std::move(note);
    mark.time = time;
    return mark;
  };
  // Notable outcomes under the reference merge. A mark differing only in title counts as the same.
  // "aabaaab" is found inside "aabaabaaab" from index 3, so it is not appended. "aaab" is found
  // only at index 6 of "aaaaaaaaab". For "notes appended", "abd" is not inside "abc", giving
  // "abc\n\nabd".
  const struct {
    std::string what;
    BookMarks into;
    BookMarks from;
  } cases[] = {
      {"nothing into nothing", {}, {}},
      {"into a book without marks", {}, {{bookmark, passage}, {{u"/a", u"x", 3}}, u"n"}},
      {"the same marks again",
       {{bookmark, passage}, {{u"/a", u"x", 3}}, u"n"},
       {{passage, bookmark}, {{u"/a", u"x", 4}}, u"n"}},
      // A bookmark and a passage of one page with the same text, and marks told apart by each part.
      {"kind, page and text tell marks apart",
       {{bookmark}, {}, {}},
       {{with(bookmark, u"", 5),
         {MarkKind::kPassage, u"/a", u"A", u"", u"", 1},
         {MarkKind::kBookmark, u"/b", u"A", u"", u"", 1},
         {MarkKind::kBookmark, u"/a", u"A", u"t", u"", 1},
         {MarkKind::kBookmark, u"/a", u"other title", u"", u"", 1}},
        {},
        {}}},
      // The first note that is not empty fills an empty one; a note of the book's own stays.
      {"notes of marks",
       {{bookmark, with(passage, u"mine")}, {}, {}},
       {{with(bookmark, u""), with(bookmark, u"first"), with(bookmark, u"second"), with(passage, u"theirs")},
        {},
        {}}},
      {"duplicates within the file",
       {},
       {{with(passage, u""), with(passage, u"later", 7), bookmark, with(passage, u"last")},
        {{u"/a", u"x", 1}, {u"/a", u"x", 2}},
        {}}},
      {"duplicates within the book stay; the first takes the note",
       {{passage, with(passage, u"", 3)}, {{u"/a", u"x", 1}, {u"/a", u"x", 1}}, {}},
       {{with(passage, u"n")}, {{u"/a", u"x", 5}, {u"/a", u"y", 5}}, {}}},
      {"summary entries by page and text",
       {{}, {{u"/a", u"x", 1}}, {}},
       {{}, {{u"/b", u"x", 1}, {u"/a", u"", 1}, {u"/a", u"x", 2}, {u"/b", u"x", 3}}, {}}},
      {"notes held already", {{}, {}, u"abc\n\nmore"}, {{}, {}, u"bc"}},
      {"notes appended", {{}, {}, u"abc"}, {{}, {}, u"abd"}},
      {"notes into none", {}, {{}, {}, u"abd"}},
      {"no notes", {{}, {}, u"abc"}, {}},
      {"notes that repeat", {{}, {}, u"aabaabaaab"}, {{}, {}, u"aabaaab"}},
      {"notes found only at the end", {{}, {}, u"aaaaaaaaab"}, {{}, {}, u"aaab"}},
  };
  for (const auto& c : cases) ExpectMergedAsTheFirstMerge(c.into, c.from, c.what);

  // Random books and files of few kinds, pages, texts and notes, so that many marks are alike.
  std::mt19937 random(11);
  auto pick = [&](std::initializer_list<const char16_t*> choices) {
    return std::u16string(choices.begin()[random() % choices.size()]);
  };
  auto random_marks = [&] {
    BookMarks marks;
    // Up to 7 marks and up to 4 summary entries per book. Notes such as "a\n\nb" can already
    // contain the other side's notes.
    for (auto n = random() % 8; n > 0; --n) {
      marks.marks.push_back({random() % 2 == 0 ? MarkKind::kBookmark : MarkKind::kPassage,
                             pick({u"/a", u"/b"}), pick({u"A", u""}), pick({u"", u"x", u"y"}),
                             pick({u"", u"", u"n", u"m"}), static_cast<int64_t>(random() % 3)});
    }
    for (auto n = random() % 5; n > 0; --n)
      marks.summary.push_back({pick({u"/a", u"/b"}), pick({u"", u"x"}), static_cast<int64_t>(random() % 3)});
    marks.notes = pick({u"", u"a", u"ab", u"b", u"ba", u"a\n\nb", u"aab"});
    return marks;
  };
  for (int i = 0; i < 3000; ++i)
    ExpectMergedAsTheFirstMerge(random_marks(), random_marks(), std::to_string(i));
}

TEST(MarksMergeTest, LargeMergesTakeLittleTimeAndStayWithinTheLimits) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  BookMarks file;
  // Every mark and entry has a distinct page and text, so nothing matches and all 100,000 are
  // added in order.
  for (int i = 0; i < 100'000; ++i) {
    const std::u16string number = Utf8ToUtf16(std::to_string(i));
    file.marks.push_back({MarkKind::kPassage, u"/Урок " + number, u"Урок", u"Отрывок " + number, u"", i});
    file.summary.push_back({u"/Урок " + number, u"Запись " + number, i});
  }
  BookMarks book;
  ASSERT_TRUE(MergeMarks(book, file));
  EXPECT_EQ(book, file);
  ASSERT_TRUE(MergeMarks(book, file));
  EXPECT_EQ(book, file) << "merging the same file again changes nothing";

  // 100,000 marks alike are one mark, with the first note given.
  BookMarks alike;
  // All 100,000 marks are equal by kind, path and text. The first is added with an empty note,
  // mark 500 fills it with "first", and mark 900 finds it already filled.
  alike.marks.assign(100'000, {MarkKind::kBookmark, u"/a", u"A", u"", u"", 1});
  alike.marks[500].note = u"first";
  alike.marks[900].note = u"second";
  BookMarks one;
  ASSERT_TRUE(MergeMarks(one, alike));
  ASSERT_EQ(one.marks.size(), 1u);
  EXPECT_EQ(one.marks[0].note, u"first");

  // Notes of a million letters that almost hold the file's notes.
  BookMarks long_notes;
  long_notes.notes.assign(1 << 20, u'a');
  BookMarks almost;
  // The file's notes hold a 'b' that the book's notes lack, so they are not found and are
  // appended. 1,048,576 + 2 + 524,288 + 1 gives 1,572,867 units.
  almost.notes = std::u16string(1 << 19, u'a') + u'b';
  ASSERT_TRUE(MergeMarks(long_notes, almost));
  EXPECT_EQ(long_notes.notes.size(), (1u << 20) + 2 + (1u << 19) + 1);
  // Each of these took minutes when a mark was looked for among all the others.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));

  // A merge that would pass the limit changes nothing.
  BookMarks full;
  full.marks.resize(kMaxMarkCount - 1);
  // Distinct paths keep the 199,999 marks from matching one another or the two marks merged in.
  for (size_t i = 0; i < full.marks.size(); ++i) full.marks[i].path = Utf8ToUtf16(std::to_string(i));
  const BookMarks before = full;
  MarksError error = MarksError::kNone;
  // Two new marks would make kMaxMarkCount + 1. The whole merge is refused, including the notes
  // that would otherwise have been appended.
  EXPECT_FALSE(MergeMarks(
      full,
      {{{MarkKind::kBookmark, u"/x", u"", u"", u"", 0}, {MarkKind::kBookmark, u"/y", u"", u"", u"", 0}},
       {},
       u"notes"},
      &error));
  EXPECT_EQ(error, MarksError::kTooManyMarks);
  EXPECT_EQ(full, before);
  // One new mark reaches exactly kMaxMarkCount, which is still allowed.
  EXPECT_TRUE(MergeMarks(full, {{{MarkKind::kBookmark, u"/x", u"", u"", u"", 0}}, {}, {}}));
  EXPECT_EQ(full.marks.size(), kMaxMarkCount);
}

TEST(MarkItemsTest, CommandsAddOnceAndSaySo) {
  BookMarks marks;
  // The page's text is only whitespace, which counts as no selection. The selected text is trimmed
  // to "Пять яблок" when stored.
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
    // 42 is the time stamped on anything added.
    EXPECT_EQ(AddMark(marks, step.operation, step.page, 42), step.result);
    // Every operation and result pair, refusals included, has a message to show.
    EXPECT_FALSE(AddMessage(step.operation, step.result).empty());
  }
  ASSERT_EQ(marks.marks.size(), 2u);
  EXPECT_EQ(marks.marks[0], (Mark{MarkKind::kBookmark, u"/Счёт", u"Счёт", u"", u"", 42}));
  EXPECT_EQ(marks.marks[1].text, u"Пять яблок");
  EXPECT_EQ(marks.summary, (std::vector<SummaryEntry>{{u"/Счёт", u"Пять яблок", 42}}));

  EXPECT_FALSE(DeleteMark(marks, std::nullopt));
  // Only marks 0 and 1 exist, so index 2 is refused.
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
  // Without a title the label is the path followed by the note, with the note's line break shown
  // as a space.
  EXPECT_EQ(MarkItemLabel(untitled), u"/Счёт/Считаем до пяти — повторить завтра");

  const Mark passage{MarkKind::kPassage, u"/Счёт", u"Счёт", u"  Раз, два,\n три\tчетыре ", u"", 0};
  // The label collapses runs of whitespace and trims the ends. The target highlights the passage's
  // first line, trimmed.
  EXPECT_EQ(MarkItemLabel(passage), u"«Раз, два, три четыре»");
  EXPECT_EQ(TargetOf(passage), (MarkTarget{u"/Счёт", u"Раз, два,"}));
  EXPECT_EQ(MarkItemTip(passage), u"/Счёт\n  Раз, два,\n три\tчетыре ");
  Mark long_passage = passage;
  long_passage.text = std::u16string(300, u'я');
  // A 300-letter passage gives an 80-unit label and a 120-unit highlight.
  EXPECT_EQ(MarkItemLabel(long_passage).size(), 80u);
  EXPECT_EQ(TargetOf(long_passage).highlight.size(), 120u);

  const MarksFileChoice save = SaveMarksChoice(u"Математика: 1/2 класс");
  // ':' and '/' in the title become '_'. A title of ".." gives the default name instead.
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
