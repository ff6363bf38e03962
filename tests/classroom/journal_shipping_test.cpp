/*
 * Tests shipping a pupil's answer journal to a real server. Each test writes journal records, runs
 * ShipJournal through the fixture's Ship, and checks the ShipTally, the rows in lumiread.answers
 * and the shipped-offset note kept beside the journal. Before each test the fixture prepares the
 * class schema on a fresh connection, and every Ship call also checks that the journal's bytes are
 * left untouched. Triggers added with AddTrigger make chosen inserts fail, end the session or
 * stall. These show that a failed transaction is rolled back whole and that a later pass ships
 * only what is missing, each record once under its journal offset.
 */
#include "classroom/journal_shipping.h"

#include <gtest/gtest.h>

#include <thread>

#include "classroom/class_schema.h"
#include "classroom/journals.h"
#include "classroom/server_test.h"
#include "classroom/shipped_offset.h"
#include "support/temp_folder.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

using namespace std::string_literals;
using testing::FileContent;
using testing::PupilAnswers;
using testing::ServerTest;
using testing::TempFolder;
using testing::WriteJournal;

class JournalShippingTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // ServerTest::SetUp asserts that the server is up, but an ASSERT only leaves that function, so
    // this stops here rather than connecting to a server that is not running.
    if (HasFatalFailure()) return;
    connection_ = Connect();
    ClassError error;
    // The base SetUp dropped the lumiread schema, so it is made anew for each test.
    ASSERT_TRUE(connection_ && PrepareClassSchema(*connection_, &error)) << DescribeClassError(error);
    // The title given here is what the books table is later checked to hold.
    source_ = {folder_ / "book.answers", "Аня", "d1g3st", "Математика"};
  }

  // One pass; the journal's bytes are the same after it, whatever happened.
  bool Ship(ShipTally& tally, ClassError* error = nullptr) {
    const std::string before = FileContent(source_.journal_path);
    const bool shipped = ShipJournal(*connection_, place_, source_, tally, error);
    EXPECT_EQ(FileContent(source_.journal_path), before);
    return shipped;
  }

  // One more pass, which ships fresh records and finds known ones, the server then holding total.
  void ExpectPass(size_t fresh, size_t known, int total) {
    ShipTally tally;
    ClassError error;
    ASSERT_TRUE(Ship(tally, &error)) << DescribeClassError(error);
    EXPECT_EQ(tally.fresh, fresh);
    EXPECT_EQ(tally.known, known);
    EXPECT_TRUE(tally.conflicting.empty());
    EXPECT_EQ(CountAnswers(), total);
  }

  // The journal offsets the server holds for the source's pupil, in order.
  std::vector<uint64_t> ServerOffsets() {
    std::vector<uint64_t> offsets;
    // Reads every row of the table, not only this pupil's; each test ships for one pupil, so the
    // two agree.
    const auto rows = server().Admin("SELECT journal_offset FROM lumiread.answers ORDER BY journal_offset");
    for (const auto& row : rows->rows) offsets.push_back(std::stoull(*row[0]));
    return offsets;
  }

  // A trigger on the answers that runs body for the answer whose text holds marker.
  void AddTrigger(const std::string& marker, const std::string& body) {
    // The marker and body are pasted into the function text as they are, so neither may hold a
    // single quote; the marker is compared as bytes against the stored answer.
    server().Admin(
        "CREATE FUNCTION lumiread.trap() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF position('" +
        marker + "'::bytea IN NEW.answer) > 0 THEN " + body + "; END IF; RETURN NEW; END $$");
    server().Admin(
        "CREATE TRIGGER trap BEFORE INSERT ON lumiread.answers FOR EACH ROW EXECUTE FUNCTION "
        "lumiread.trap()");
  }
  // CASCADE drops the trigger along with the function, so AddTrigger can run again in the next
  // loop round.
  void RemoveTrigger() { server().Admin("DROP FUNCTION lumiread.trap() CASCADE"); }

  TempFolder folder_;
  std::unique_ptr<ClassConnection> connection_;
  // Machine and class names stored with every answer.
  ClassPlace place_{"board-1", "5Б"};
  JournalSource source_;
};

// Where each record of the journal starts.
std::vector<uint64_t> JournalOffsets(const std::vector<HistoryRecord>& records) {
  std::vector<uint64_t> offsets;
  // Offsets count from the file's start, so the first record begins right after the encoded header
  // and each later one after the previous record's encoded size.
  uint64_t at = EncodeJournalHeader().size();
  for (const HistoryRecord& record : records) {
    offsets.push_back(at);
    std::vector<uint8_t> bytes;
    EncodeJournalRecord(record, bytes);
    at += bytes.size();
  }
  return offsets;
}

TEST_F(JournalShippingTest, EveryRecordArrivesOnceUnderItsKeyAndContent) {
  std::vector<HistoryRecord> records = PupilAnswers(0, 600);
  // The s suffix keeps the NUL inside the literal, which would otherwise end the std::u16string
  // there.
  records[7].page_path = u"Глава/Задание с \"кавычками\", запятой и\0нулём"s;
  // The length 21 keeps every byte: 17 characters of text plus four raw bytes, one of them NUL.
  records[8].text = std::string("Type=right&Enter=\xC0\xE1\x00\xFF", 21);
  WriteJournal(source_.journal_path, records);
  ShipTally tally;
  ClassError error;
  ASSERT_TRUE(Ship(tally, &error)) << DescribeClassError(error);
  EXPECT_EQ(tally.fresh, 600u);
  EXPECT_TRUE(tally.conflicting.empty());
  // The server's offsets equal the journal's record starts, so every record arrived once under its
  // own key.
  EXPECT_EQ(ServerOffsets(), JournalOffsets(records));

  // The content as the journal has it, read back through the report's own reading.
  const auto rows = server().Admin(
      "SELECT machine, pupil, book, class, run_start, answered_at, page, title_path, answer FROM "
      "lumiread.answers ORDER BY journal_offset");
  ASSERT_EQ(rows->rows.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& row = rows->rows[i];
    EXPECT_EQ(*row[0], "board-1");
    EXPECT_EQ(*row[1], "Аня");
    EXPECT_EQ(*row[3], "5Б");
    EXPECT_EQ(std::stoll(*row[5]), records[i].time);
    EXPECT_EQ(std::stoi(*row[6]), records[i].page);
    // The answer travels as bytea, so raw bytes such as record 8's come back byte for byte.
    EXPECT_EQ(DecodeBytea(*row[8]), records[i].text) << i;
  }
  // The title path is text, and the NUL inside record 7's path arrives as a replacement character
  // instead of cutting the path short.
  EXPECT_EQ(*rows->rows[7][7], "Глава/Задание с \"кавычками\", запятой и\xEF\xBF\xBDнулём");
  EXPECT_EQ(server().AdminValue("SELECT title FROM lumiread.books WHERE book = 'd1g3st'"), "Математика");

  // Nothing more to do, then only what was added.
  ExpectPass(0, 0, 600);
  // Seed 1 and a later start give ten records with other content and times than the first 600.
  const std::vector<HistoryRecord> more = PupilAnswers(1, 10, 1800000000);
  std::unique_ptr<AnswerJournal> journal = AnswerJournal::Open(source_.journal_path);
  // Appending leaves the first 600 records where they were, so the shipped note still points at
  // their end.
  for (const HistoryRecord& record : more) ASSERT_TRUE(journal->Append(record));
  ExpectPass(10, 0, 610);
  // Without the note of what was shipped everything is offered again, and nothing is new.
  std::remove(ShippedOffsetPath(source_.journal_path).c_str());
  ExpectPass(0, 610, 610);
}

TEST_F(JournalShippingTest, NamesAreValuesNeverStatements) {
  // Quotes, backslashes and a statement inside names would break or change SQL built by pasting;
  // stored unchanged, they show that every name went as a bound value.
  place_ = {"board'); DROP TABLE lumiread.answers; --", "5 \"Б\" \\"};
  source_.pupil = "O'Brien\\\"";
  WriteJournal(source_.journal_path, PupilAnswers(0, 3));
  ShipTally tally;
  ASSERT_TRUE(Ship(tally));
  // DISTINCT over the joined names gives a single row here, so the whole result must equal the one
  // expected triple.
  EXPECT_EQ(
      server().AdminValue("SELECT string_agg(DISTINCT machine || '|' || pupil || '|' || class, ',') FROM "
                          "lumiread.answers"),
      "board'); DROP TABLE lumiread.answers; --|O'Brien\\\"|5 \"Б\" \\");
}

TEST_F(JournalShippingTest, RecordsTheServerHoldsWithOtherContentAreToldAndLeft) {
  const std::vector<HistoryRecord> records = PupilAnswers(0, 20);
  WriteJournal(source_.journal_path, records);
  // Record 5's offset is taken by a row with other content before shipping.
  const uint64_t taken = JournalOffsets(records)[5];
  server().Admin(
      "INSERT INTO lumiread.answers (machine, pupil, book, journal_offset, class, run_start, answered_at,"
      " page, title_path, answer) VALUES ('board-1', 'Аня', 'd1g3st', " +
      std::to_string(taken) + ", 'other', 1, 2, 3, 'Чужое', 'other'::bytea)");
  ShipTally tally;
  ASSERT_TRUE(Ship(tally));
  // Twenty records minus the one whose offset is taken gives 19 fresh.
  EXPECT_EQ(tally.fresh, 19u);
  EXPECT_EQ(tally.conflicting, std::vector<uint64_t>{taken});
  // The server's own row keeps its content; shipping does not overwrite it.
  EXPECT_EQ(server().AdminValue("SELECT title_path FROM lumiread.answers WHERE journal_offset = " +
                                std::to_string(taken)),
            "Чужое");
  // Told once: the next pass starts after it.
  tally = {};
  ASSERT_TRUE(Ship(tally));
  EXPECT_TRUE(tally.conflicting.empty());
}

TEST_F(JournalShippingTest, AReplacedJournalIsOfferedFromItsStart) {
  WriteJournal(source_.journal_path, PupilAnswers(0, 30));
  ShipTally tally;
  ASSERT_TRUE(Ship(tally));
  // A journal set aside as damaged starts anew with the records before the damage.
  WriteJournal(source_.journal_path, PupilAnswers(0, 10));
  ExpectPass(0, 10, 30);
}

TEST_F(JournalShippingTest, AFailureHalfWayShipsNothingTwice) {
  struct Case {
    const char* trap;  // what the server does at the 301st answer, in the second transaction
    ClassErrorCode code;
    const char* detail;
  };
  // One case raises an SQL error and the other ends the session; each must stop shipping with its
  // own error code and detail.
  const Case cases[] = {
      {"RAISE EXCEPTION 'no room for answer 300'", ClassErrorCode::kServerError, "no room for answer 300"},
      // The server ends the player's own session in the middle of the transaction.
      {"PERFORM pg_terminate_backend(pg_backend_pid())", ClassErrorCode::kConnectionLost,
       "terminating connection"},
  };
  const std::vector<HistoryRecord> records = PupilAnswers(0, 600);
  WriteJournal(source_.journal_path, records);
  for (const Case& c : cases) {
    // Each case starts with an empty table and no shipped note, so both begin from the first
    // record.
    server().Admin("TRUNCATE lumiread.answers");
    std::remove(ShippedOffsetPath(source_.journal_path).c_str());
    // Among 600 records only record 300 holds "&Enter=300", since their indexes stop at 599.
    AddTrigger("&Enter=300", c.trap);
    ShipTally tally;
    ClassError error;
    EXPECT_FALSE(Ship(tally, &error)) << c.trap;
    EXPECT_EQ(error.code, c.code) << DescribeClassError(error);
    EXPECT_NE(error.detail.find(c.detail), std::string::npos) << error.detail;
    // The first transaction stays; the one with the failed record was rolled back whole.
    EXPECT_EQ(tally.fresh, kShipBatch);
    EXPECT_EQ(CountAnswers(), static_cast<int>(kShipBatch));
    // The note points at the first record after the committed batch, so the next pass starts
    // there.
    EXPECT_EQ(ReadShippedOffset(ShippedOffsetPath(source_.journal_path))->offset,
              JournalOffsets(records)[kShipBatch]);

    RemoveTrigger();
    // Ending the backend leaves this connection broken, so that case needs a new one.
    if (connection_->broken()) connection_ = Connect();
    ExpectPass(600 - kShipBatch, 0, 600);
    // Every offset appears once and in order: no record of the committed batch was shipped twice.
    EXPECT_EQ(ServerOffsets(), JournalOffsets(records));
  }
}

TEST_F(JournalShippingTest, ASlowServerIsLeftInTimeAndAStopEndsTheWaitAtOnce) {
  WriteJournal(source_.journal_path, PupilAnswers(0, 5));
  // Among five records only record 2 holds "&Enter=2", so the insert stalls for 20 seconds there.
  AddTrigger("&Enter=2", "PERFORM pg_sleep(20)");
  // With 300 ms allowed for each answer, the wait runs out long before the sleep ends.
  connection_ = Connect(std::chrono::milliseconds(300));
  ShipTally tally;
  ClassError error;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Ship(tally, &error));
  EXPECT_EQ(error.code, ClassErrorCode::kTimedOut);
  // A timed-out connection is marked broken, and the next part opens a new one.
  EXPECT_TRUE(connection_->broken());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  StopSignal stop;
  // With 60 seconds allowed, only the stop signal can end this wait early.
  connection_ = Connect(std::chrono::seconds(60), &stop);
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.Raise();
  });
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Ship(tally, &error));
  // Joined before the checks so the thread never outlives stop.
  stopper.join();
  EXPECT_EQ(error.code, ClassErrorCode::kStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // No pass committed anything: the answers sent before the stalled one were rolled back with it.
  EXPECT_EQ(CountAnswers(), 0);
}

}  // namespace
}  // namespace lumiread
