// lumiread-book class-ship and class-report as programs, on the sample book and a home of their own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/settings_store.h"
#include "app/state_file.h"
#include "classroom/class_report.h"
#include "classroom/class_schema.h"
#include "classroom/journals.h"
#include "classroom/pupils.h"
#include "classroom/server_test.h"
#include "stats/answer_journal.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using testing::FileContent;
using testing::PupilAnswers;

class ClassCommandsTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    data_ = home_.dir() + "data/";
    std::filesystem::create_directories(data_);
    stem_ = BookFileStem(u"Весёлая математика 1");
  }

  struct Result {
    int status;
    std::string out;
  };
  // lumiread-book with the arguments; what it printed on standard output and error.
  Result Tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::string(LUMIREAD_BIN_DIR) + "/lumiread-book");
    const std::string out = home_ / ("out" + std::to_string(runs_++));
    const int status = testing::RunProgram(arguments, out);
    return {status, FileContent(out)};
  }

  testing::TempFolder home_;
  std::string data_;
  std::string stem_;
  int runs_ = 0;
};

// The user's own journal holds 20 answers and the pupil folder's holds 5, so each ship run below
// can be checked by its counts.
TEST_F(ClassCommandsTest, ShipsTheHistoryOfTheUserOrOfAPupilAndReportsIt) {
  const std::string anya = PupilFolder(data_, "Аня");
  ASSERT_TRUE(MakePupilFolder(anya));
  testing::WriteJournal(AnswerJournalPath(data_, stem_), PupilAnswers(0, 20));
  testing::WriteJournal(AnswerJournalPath(anya, stem_), PupilAnswers(1, 5));
  // Every shipped row carries the class name and machine stored here, as the later query on
  // machine and class shows.
  SettingsStore config;
  config.Set(u"class-name", u"5Б");
  config.Set(u"class-machine", u"board-7");
  ASSERT_TRUE(SaveToDisk(config, data_ + "config.txt"));
  const std::string db = server().ConnectionString();

  Result ship = Tool({"class-ship", SAMPLE_BOOK, "--db", db});
  ASSERT_EQ(ship.status, 0) << ship.out;
  // The text output is one tab-separated line per count.
  EXPECT_EQ(ship.out, "new\t20\nknown\t0\nconflicting\t0\n");
  // Shipping the same history a second time sends nothing: new and known are both 0, and there are
  // no conflicts.
  ship = Tool({"class-ship", SAMPLE_BOOK, "--db", db, "--json"});
  EXPECT_EQ(nlohmann::json::parse(ship.out),
            nlohmann::json::parse(R"({"new": 0, "known": 0, "conflicting": []})"));
  ship = Tool({"class-ship", SAMPLE_BOOK, "--db", db, "--pupil", "Аня"});
  EXPECT_EQ(ship.out, "new\t5\nknown\t0\nconflicting\t0\n");
  EXPECT_EQ(
      server().AdminValue("SELECT string_agg(DISTINCT machine || ' ' || class, ',') FROM lumiread.answers"),
      "board-7 5Б");
  EXPECT_EQ(server().AdminValue("SELECT title FROM lumiread.books"), "Весёлая математика — 1 класс");

  // The CSV is the report's, as the library builds it from the same rows.
  std::unique_ptr<ClassConnection> connection = Connect();
  // An empty book means every book of the class, so this is the same selection the command makes
  // with --class alone.
  const std::optional<ClassReport> report = ReadClassReport(*connection, {.class_name = "5Б", .book = ""});
  ASSERT_TRUE(report);
  const Result csv = Tool({"class-report", "--db", db, "--class", "5Б", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.out;
  EXPECT_EQ(csv.out, ClassReportCsv(*report));
  // A CSV row starts with class, pupil, book title, chapter and exercise, in that order.
  EXPECT_NE(csv.out.find("5Б,Аня,Весёлая математика — 1 класс,Сложение,Задание 1,"), std::string::npos)
      << csv.out;

  const Result json = Tool({"class-report", "--db", db, "--json"});
  ASSERT_EQ(json.status, 0) << json.out;
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  // There are two pupils: the user, stored under the account's login, and the pupil folder.
  ASSERT_EQ(parsed["pupils"].size(), 2u);
  // The database's order: the account's login may come before or after Аня.
  const nlohmann::json& pupil =
      parsed["pupils"][0]["pupil"] == "Аня" ? parsed["pupils"][0] : parsed["pupils"][1];
  EXPECT_EQ(pupil["pupil"], "Аня");
  EXPECT_EQ(pupil["exercises"].size(), 5u);
  // The first exercise's last_time is the time of the pupil's first answer.
  EXPECT_EQ(pupil["exercises"][0]["last_time"], PupilAnswers(1, 5)[0].time);
  // The first exercise was answered by both the user and the pupil.
  EXPECT_EQ(parsed["exercises"][0]["pupils"], 2);
  // A pupil's "book" is the book's digest, and the top-level "books" map turns it into the title.
  const std::string digest = pupil["book"];
  EXPECT_EQ(parsed["books"][digest], "Весёлая математика — 1 класс");

  // Filtering by digest prints a tab-separated table whose first line is the header.
  const Result table = Tool({"class-report", "--db", db, "--book", digest});
  EXPECT_EQ(table.out.substr(0, table.out.find('\n')),
            "Класс\tУченик\tКнига\tРаздел\tЗадание\tВопрос\tПопыток\t"
            "Верно\tНеверно\tС первой попытки\tПоследний ответ\tИтог\tКогда");
  // One header line, 5 rows for the pupil and 10 for the user's 20 answers: 16 line ends in all.
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 1 + 5 + 10);
  // A class with no rows prints only the header, so its first line end is the last character.
  EXPECT_EQ(Tool({"class-report", "--db", db, "--class", "5А"}).out.find('\n') + 1,
            Tool({"class-report", "--db", db, "--class", "5А"}).out.size());
}

// Each bad input has its own exit status, and the output names the cause.
TEST_F(ClassCommandsTest, SaysWhyItCannotShipOrReport) {
  const std::string db = server().ConnectionString();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  // An unreachable port, a remote host with TLS turned off, and an unparsable string all exit 12.
  // A pupil name with '|' exits 1, a missing book file exits 5 and names it, and --csv with --json
  // exits 1.
  const Case cases[] = {
      {{"class-ship", SAMPLE_BOOK, "--db", "host=127.0.0.1 port=1 dbname=x connect_timeout=5"},
       12,
       "cannot be reached"},
      {{"class-ship", SAMPLE_BOOK, "--db", "host=school.example dbname=x sslmode=disable"},
       12,
       "only over TLS"},
      {{"class-ship", SAMPLE_BOOK, "--db", "dbname='unterminated"}, 12, "settings cannot be used"},
      {{"class-ship", SAMPLE_BOOK, "--db", db, "--pupil", "Аня|Боря"}, 1, "not a pupil's name"},
      {{"class-ship", home_ / "missing.vfs", "--db", db}, 5, "missing.vfs"},
      {{"class-report", "--db", db, "--csv", "--json"}, 1, "excludes"},
  };
  for (const Case& c : cases) {
    const Result result = Tool(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
  }
  std::unique_ptr<ClassConnection> connection = Connect();
  ASSERT_TRUE(PrepareClassSchema(*connection));
  // Once the tables are marked with a version past the program's own, both commands exit 13 and
  // say so.
  server().Admin("UPDATE lumiread.schema_version SET version = 9");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"class-report", "--db", db},
        std::vector<std::string>{"class-ship", SAMPLE_BOOK, "--db", db}}) {
    const Result result = Tool(arguments);
    EXPECT_EQ(result.status, 13) << result.out;
    EXPECT_NE(result.out.find("later version"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace lumiread
