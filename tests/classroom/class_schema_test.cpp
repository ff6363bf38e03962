/*
 * Tests the shared lumiread tables on a live test server. PrepareClassSchema must create the
 * tables once even under a race. It and ReadClassReport must refuse tables of another version or
 * shape without changing them. The report must read shipped answers filtered by class and book,
 * and a password file must feed a connection. server().Admin and AdminValue change and inspect the
 * database directly, outside the library.
 */
#include "classroom/class_schema.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "classroom/class_report.h"
#include "classroom/journal_shipping.h"
#include "classroom/journals.h"
#include "classroom/server_test.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using testing::ServerTest;

using ClassSchemaTest = ServerTest;

// Six threads each open their own connection and prepare the tables at the same moment. All must
// succeed, and schema_version must end with exactly one row.
TEST_F(ClassSchemaTest, MachinesStartingAtOnceMakeTheTablesOnce) {
  constexpr int kMachines = 6;
  std::vector<std::thread> machines;
  std::vector<ClassError> errors(kMachines);
  std::vector<int> made(kMachines);
  for (int i = 0; i < kMachines; ++i) {
    machines.emplace_back([&, i] {
      std::unique_ptr<ClassConnection> connection =
          ClassConnection::Open(server().Parameters(), std::chrono::seconds(30), nullptr, &errors[i]);
      // made stays 0 if Open fails, and errors[i] then holds the reason.
      made[i] = connection && PrepareClassSchema(*connection, &errors[i]);
    });
  }
  for (std::thread& machine : machines) machine.join();
  for (int i = 0; i < kMachines; ++i) EXPECT_TRUE(made[i]) << DescribeClassError(errors[i]);
  // string_agg over every row: "1" means a single row, with no duplicates left by the race.
  EXPECT_EQ(server().AdminValue("SELECT string_agg(version::text, ',') FROM lumiread.schema_version"), "1");
  std::unique_ptr<ClassConnection> connection = Connect();
  EXPECT_EQ(ReadClassSchemaVersion(*connection), kClassSchemaVersion);
}

TEST_F(ClassSchemaTest, TablesOfAnotherVersionOrShapeAreLeftAlone) {
  std::unique_ptr<ClassConnection> connection = Connect();
  ASSERT_TRUE(PrepareClassSchema(*connection));
  struct Case {
    std::vector<const char*> change;
    ClassErrorCode code;
  };
  // Version 2 reads as newer. An extra row, no row, or a non-numeric version reads as foreign.
  const Case cases[] = {
      {{"UPDATE lumiread.schema_version SET version = 2"}, ClassErrorCode::kNewerSchema},
      {{"INSERT INTO lumiread.schema_version VALUES (1)"}, ClassErrorCode::kForeignSchema},
      {{"DELETE FROM lumiread.schema_version"}, ClassErrorCode::kForeignSchema},
      {{"ALTER TABLE lumiread.schema_version ALTER version TYPE text",
        "UPDATE lumiread.schema_version SET version = 'one'"},
       ClassErrorCode::kForeignSchema},
  };
  for (const Case& c : cases) {
    // Each case starts again from freshly made tables.
    server().Admin("DROP SCHEMA lumiread CASCADE");
    ASSERT_TRUE(PrepareClassSchema(*connection));
    for (const char* sql : c.change) server().Admin(sql);
    ClassError error;
    EXPECT_FALSE(PrepareClassSchema(*connection, &error)) << c.change[0];
    EXPECT_EQ(error.code, c.code) << c.change[0];
    // The report says the same and touches nothing either.
    EXPECT_FALSE(ReadClassReport(*connection, {}, &error)) << c.change[0];
    EXPECT_EQ(error.code, c.code) << c.change[0];
  }
  // The text version 'one' from the last case is still there, so the refusals changed nothing.
  EXPECT_EQ(server().AdminValue("SELECT string_agg(version, ',') FROM lumiread.schema_version"), "one");
}

// On a database with no tables the report is empty and creates nothing: the version still reads 0.
TEST_F(ClassSchemaTest, TheReportOfAnEmptyDatabaseMakesNothing) {
  std::unique_ptr<ClassConnection> connection = Connect();
  const std::optional<ClassReport> report = ReadClassReport(*connection, {});
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->pupils.empty());
  EXPECT_EQ(ReadClassSchemaVersion(*connection), 0);
}

TEST_F(ClassSchemaTest, TheReportReadsEveryPupilOfAClassAndBook) {
  testing::TempFolder folder;
  std::unique_ptr<ClassConnection> connection = Connect();
  ASSERT_TRUE(PrepareClassSchema(*connection));
  struct Pupil {
    const char* name;
    const char* class_name;
    const char* book;
  };
  // Two 5А pupils on b1, one 5Б pupil on b1, and one 5А pupil on b2. Only the first two match the
  // 5А/b1 filter.
  const Pupil pupils[] = {
      {"Аня", "5А", "b1"}, {"Боря", "5А", "b1"}, {"Вера", "5Б", "b1"}, {"Аня", "5А", "b2"}};
  int seed = 0;
  for (const Pupil& pupil : pupils) {
    const std::string path = folder / (std::to_string(seed) + ".answers");
    testing::WriteJournal(path, testing::PupilAnswers(seed++, 15));
    ShipTally tally;
    // The place is machine "m" plus the pupil's class; the source is the journal path, pupil, book
    // digest and title.
    ASSERT_TRUE(
        ShipJournal(*connection, {"m", pupil.class_name}, {path, pupil.name, pupil.book, "Книга"}, tally));
  }
  std::optional<ClassReport> report = ReadClassReport(*connection, {.class_name = "5А", .book = "b1"});
  ASSERT_TRUE(report);
  ASSERT_EQ(report->pupils.size(), 2u);
  EXPECT_EQ(report->pupils[0].pupil, "Аня");
  EXPECT_EQ(report->pupils[1].pupil, "Боря");
  EXPECT_EQ(report->book_titles.at("b1"), "Книга");
  // Seed 1 wrote the second pupil's journal, so that pupil's rows must match a report built
  // straight from PupilAnswers(1, 15).
  const AnswerReport own = BuildAnswerReport(testing::PupilAnswers(1, 15));
  ASSERT_EQ(report->pupils[1].answers.exercises.size(), own.exercises.size());
  EXPECT_EQ(AnswerReportRow(report->pupils[1].answers.exercises[3]), AnswerReportRow(own.exercises[3]));
  report = ReadClassReport(*connection, {});
  ASSERT_TRUE(report);
  EXPECT_EQ(report->pupils.size(), 4u);

  // Rows that do not read as answers are no report.
  server().Admin("ALTER TABLE lumiread.answers ALTER page TYPE text");
  server().Admin("UPDATE lumiread.answers SET page = 'third' WHERE pupil = 'Вера'");
  ClassError error;
  EXPECT_FALSE(ReadClassReport(*connection, {}, &error));
  EXPECT_EQ(error.code, ClassErrorCode::kForeignSchema);
  EXPECT_TRUE(ReadClassReport(*connection, {.class_name = "5А", .book = ""}));
}

TEST_F(ClassSchemaTest, ThePasswordComesFromTheFileAndAWrongOneIsRefused) {
  testing::TempFolder folder;
  ConnectionParameters parameters = server().Parameters();
  // The last parameter is the password, which is replaced with the one read back from the file.
  parameters.pop_back();  // the password
  const std::string path = ClassPasswordPath(folder.dir());
  ASSERT_TRUE(WriteClassPassword(path, testing::TestServer::kPassword));
  std::optional<std::string> password = ReadClassPassword(path);
  ASSERT_TRUE(password);
  parameters.push_back({"password", *password});
  ClassError error;
  EXPECT_TRUE(ClassConnection::Open(parameters, std::chrono::seconds(10), nullptr, &error))
      << DescribeClassError(error);
  parameters.back().value = "wrong";
  EXPECT_FALSE(ClassConnection::Open(parameters, std::chrono::seconds(10), nullptr, &error));
  // A wrong password is reported as unreachable, with the server's own message kept in detail.
  EXPECT_EQ(error.code, ClassErrorCode::kUnreachable);
  EXPECT_NE(error.detail.find("password authentication failed"), std::string::npos) << error.detail;
}

}  // namespace
}  // namespace lumiread
