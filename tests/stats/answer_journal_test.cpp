/*
 * Checks the answer journal through open, append, scan and encode. A reopened journal returns what
 * was appended. A torn last record is cut off and the file shortened to the last whole record. A
 * damaged or foreign file is renamed aside with a reason, while the answers before the damage
 * carry over. Encoded records round-trip through the scanner. Each test works on one journal path
 * in a temporary folder and corrupts the file by rewriting its bytes between opens.
 */
#include "stats/answer_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace lumiread {
namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Truncates first, so a shorter byte list leaves nothing of the previous file behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Answers 1 to 9 get their own digit in the path; odd numbers are right answers and even ones
// wrong, so answer 3 reads Type=right and ends with Enter=3.
HistoryRecord Answer(int n) {
  return HistoryRecord{
      1700000000, 1700000000 + n, n,
      u"/Сложение/Задача " + std::u16string(1, static_cast<char16_t>(u'0' + n)),
      "Type=" + std::string(n % 2 ? "right" : "wrong") + "&Text=2 + 1&Enter=" + std::to_string(n)};
}

class AnswerJournalTest : public ::testing::Test {
 protected:
  // A journal file holding answers 1 to count, and where each record ends.
  std::vector<size_t> WriteJournal(int count) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from void
    // functions.
    auto journal = AnswerJournal::Open(path_);
    EXPECT_NE(journal, nullptr);
    std::vector<size_t> ends;
    for (int n = 1; n <= count; ++n) {
      EXPECT_TRUE(journal->Append(Answer(n)));
      // The size after each append is the offset where that record ends, so ends[1] is where the
      // third record starts.
      ends.push_back(std::filesystem::file_size(path_));
    }
    return ends;
  }
  std::vector<HistoryRecord> Answers(int count) {
    std::vector<HistoryRecord> records;
    for (int n = 1; n <= count; ++n) records.push_back(Answer(n));
    return records;
  }

  testing::TempFolder home_;
  std::string path_ = AnswerJournalPath(home_.dir(), "Весёлая математика 1");
};

TEST_F(AnswerJournalTest, KeepsEveryAnswerAcrossOpens) {
  WriteJournal(2);
  auto journal = AnswerJournal::Open(path_);
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->records(), Answers(2));
  EXPECT_FALSE(journal->dropped_torn_tail());
  EXPECT_FALSE(journal->set_aside());
  ASSERT_TRUE(journal->Append(Answer(3)));
  EXPECT_EQ(AnswerJournal::Open(path_)->records(), Answers(3));
}

// What a crash in the middle of the last append leaves: part of the record, the record with its
// last bytes never written (zeros), or a whole-size record whose bytes did not all arrive.
TEST_F(AnswerJournalTest, ATornLastRecordIsDroppedAndEveryEarlierOneKept) {
  // Every case below damages only bytes from last on, that is, the third record.
  const std::vector<size_t> ends = WriteJournal(3);
  const std::vector<uint8_t> whole = ReadBytes(path_);
  const size_t last = ends[1];
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"three bytes of the size", {whole.begin(), whole.begin() + last + 3}},
      {"header only", {whole.begin(), whole.begin() + last + 8}},
      {"all but one byte", {whole.begin(), whole.end() - 1}},
      {"zeros where the payload's end belongs",
       [&] {
         // The record keeps its full size, but its last six bytes read as zeros.
         std::vector<uint8_t> b = whole;
         std::fill(b.end() - 6, b.end(), 0);
         return b;
       }()},
      {"zeros past the end",
       [&] {
         // Ten bytes of the third record, then zeros up to 4096 bytes beyond the whole file's
         // length.
         std::vector<uint8_t> b(whole.begin(), whole.begin() + last + 10);
         b.resize(whole.size() + 4096, 0);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    WriteBytes(path_, c.bytes);
    auto journal = AnswerJournal::Open(path_);
    ASSERT_NE(journal, nullptr) << c.what;
    EXPECT_EQ(journal->records(), Answers(2)) << c.what;
    EXPECT_TRUE(journal->dropped_torn_tail()) << c.what;
    EXPECT_FALSE(journal->set_aside()) << c.what;
    // The torn part is cut off, so the next answer follows a whole record.
    EXPECT_EQ(std::filesystem::file_size(path_), last) << c.what;
    // Appending answer 3 again must rebuild the original file byte for byte.
    ASSERT_TRUE(journal->Append(Answer(3)));
    EXPECT_EQ(ReadBytes(path_), whole) << c.what;
  }
}

TEST_F(AnswerJournalTest, ATornOrEmptyHeaderStartsAnEmptyJournal) {
  // first is exactly what a fresh journal holding only answer 1 looks like.
  std::vector<uint8_t> first = EncodeJournalHeader();
  ASSERT_TRUE(EncodeJournalRecord(Answer(1), first));
  // An empty file, a header cut after five bytes and thirty zero bytes all count as no journal
  // yet: nothing is set aside, and the first append writes a new header.
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>(first.begin(), first.begin() + 5),
        std::vector<uint8_t>(30, 0)}) {
    WriteBytes(path_, bytes);
    auto journal = AnswerJournal::Open(path_);
    ASSERT_NE(journal, nullptr) << bytes.size();
    EXPECT_TRUE(journal->records().empty());
    EXPECT_FALSE(journal->set_aside());
    ASSERT_TRUE(journal->Append(Answer(1)));
    EXPECT_EQ(ReadBytes(path_), first);
  }
}

// A file that cannot be read as a journal is never overwritten: it is renamed whole, the reason is
// told, and the answers before any damage go on in the new journal.
TEST_F(AnswerJournalTest, ADamagedOrForeignFileIsKeptAsideWithTheReason) {
  const std::vector<size_t> ends = WriteJournal(3);
  const std::vector<uint8_t> whole = ReadBytes(path_);
  const auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = whole;
    b[at] = value;
    return b;
  };
  // kept counts the answers before the first damaged record: a changed byte in the second answer
  // keeps answer 1, and a changed size of the first keeps none. Unlike the torn cases, an
  // impossible size in a middle record sets the file aside.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    HistoryErrorCode reason;
    int kept;  // answers carried into the new journal
  } cases[] = {
      {"a changed byte in the second answer", with(ends[0] + 20, whole[ends[0] + 20] ^ 0x40),
       HistoryErrorCode::kDamaged, 1},
      {"a changed size of the first answer", with(12, whole[12] + 1), HistoryErrorCode::kDamaged, 0},
      {"a size beyond any record in the middle", with(ends[0] + 3, 0x7F), HistoryErrorCode::kDamaged, 1},
      {"another version", with(8, 2), HistoryErrorCode::kOtherVersion, 0},
      {"no journal at all",
       {'n', 'o', 't', 'e', 's', ':', ' ', 'a', 'b', 'c', 'd', 'e', 'f'},
       HistoryErrorCode::kNotJournal,
       0},
  };
  // The first kept file is path.old, then path.old.2, path.old.3, because files from earlier
  // rounds are never removed.
  std::string expected_name = path_ + ".old";
  int round = 1;
  for (const auto& c : cases) {
    WriteBytes(path_, c.bytes);
    auto journal = AnswerJournal::Open(path_);
    ASSERT_NE(journal, nullptr) << c.what;
    ASSERT_TRUE(journal->set_aside()) << c.what;
    EXPECT_EQ(journal->set_aside()->reason, c.reason) << c.what;
    // Earlier rounds' files stay: every kept file gets a name of its own.
    EXPECT_EQ(journal->set_aside()->kept_as, expected_name) << c.what;
    expected_name = path_ + ".old." + std::to_string(++round);
    EXPECT_EQ(ReadBytes(journal->set_aside()->kept_as), c.bytes) << c.what;
    EXPECT_EQ(journal->records(), Answers(c.kept)) << c.what;
    // The carried answers are found without any append, so Open already wrote them to the new
    // file.
    auto reopened = AnswerJournal::Open(path_);
    EXPECT_FALSE(reopened->set_aside()) << c.what;
    EXPECT_EQ(reopened->records(), Answers(c.kept)) << c.what;
  }
}

TEST_F(AnswerJournalTest, ScanAndEncodeAgree) {
  std::vector<uint8_t> bytes = EncodeJournalHeader();
  // The length is passed because the text holds a NUL byte, which would end the literal early.
  HistoryRecord odd{-5, 0, -1, u"", std::string("\0\xFF&=", 4)};  // empty path, any 8-bit bytes
  for (const HistoryRecord& record : {Answer(1), odd}) ASSERT_TRUE(EncodeJournalRecord(record, bytes));
  JournalScan scan;
  ASSERT_TRUE(ScanJournal(bytes, scan));
  EXPECT_EQ(scan.records, (std::vector<HistoryRecord>{Answer(1), odd}));
  EXPECT_EQ(scan.whole_size, bytes.size());
  EXPECT_FALSE(scan.torn_tail);

  HistoryError error;
  HistoryRecord huge = Answer(1);
  // 2 << 20 is 2,097,152 bytes of text, enough to be refused as kTooLarge.
  huge.text.assign(2 << 20, 'x');
  EXPECT_FALSE(EncodeJournalRecord(huge, bytes, &error));
  EXPECT_EQ(error.code, HistoryErrorCode::kTooLarge);
}

TEST_F(AnswerJournalTest, NoFileUntilTheFirstAnswerAndAFolderThatCannotHoldItIsAnError) {
  // Opening alone creates no file; the file appears with the first append.
  auto journal = AnswerJournal::Open(path_);
  ASSERT_NE(journal, nullptr);
  EXPECT_FALSE(std::filesystem::exists(path_));

  HistoryError error;
  // Open succeeds even though the folder is missing; the failure shows only when Append writes,
  // and it names the file.
  auto lost = AnswerJournal::Open(home_ / "missing/book.answers", &error);
  ASSERT_NE(lost, nullptr);
  EXPECT_FALSE(lost->Append(Answer(1), &error));
  EXPECT_EQ(error.code, HistoryErrorCode::kCannotWrite);
  EXPECT_EQ(error.subject, home_ / "missing/book.answers");

  EXPECT_EQ(AnswerJournal::Open("book.answers", &error), nullptr);  // no data folder
  EXPECT_EQ(error.code, HistoryErrorCode::kCannotWrite);

  // With a folder at the journal's path, Open cannot read it, and the journal opened earlier can
  // no longer append either.
  std::filesystem::create_directory(path_);  // a folder where the file belongs
  EXPECT_EQ(AnswerJournal::Open(path_, &error), nullptr);
  EXPECT_EQ(error.code, HistoryErrorCode::kCannotRead);
  EXPECT_FALSE(journal->Append(Answer(1)));
}

}  // namespace
}  // namespace lumiread
