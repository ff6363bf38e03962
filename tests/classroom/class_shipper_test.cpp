/*
 * Tests ClassShipper against a test server that can be stopped, restarted and made to hang. The
 * shipper reports through a listener; Events records each call under a mutex and lets the test
 * thread wait for a count of one kind. The tests cover each appended answer being shipped, and an
 * absent server being told once then caught up. They also cover a newer table version being told
 * once, a prompt stop during a hung insert, and exactly-once arrival when several processes ship
 * the same journals across a server crash.
 */
#include "classroom/class_shipper.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "classroom/class_schema.h"
#include "classroom/journals.h"
#include "classroom/server_test.h"
#include "stats/answer_journal.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using namespace std::chrono_literals;
using testing::FileContent;
using testing::PupilAnswers;
using testing::ServerTest;
using testing::TempFolder;
using testing::WriteJournal;

// What the worker told, for the test's thread to wait on.
class Events {
 public:
  // The lambda captures this, so each Events is declared before its shipper and therefore
  // destroyed after it.
  ClassShipper::Listener Listener() {
    return [this](const ShipperEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    };
  }
  // Waits until there are count events of the kind; false after the timeout.
  bool WaitFor(ShipperEvent::Kind kind, size_t count, std::chrono::seconds timeout = 20s) {
    std::unique_lock lock(mutex_);
    // The predicate is rechecked after every notify, and its value at the timeout is the result.
    return changed_.wait_for(lock, timeout, [&] { return Count(kind) >= count; });
  }
  size_t CountOf(ShipperEvent::Kind kind) {
    std::lock_guard lock(mutex_);
    return Count(kind);
  }
  // The sum of every event's fresh count, which is the total the shipper reported as newly sent.
  size_t Fresh() {
    std::lock_guard lock(mutex_);
    size_t fresh = 0;
    for (const ShipperEvent& e : events_) fresh += e.fresh;
    return fresh;
  }
  std::vector<ShipperEvent> All() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  // The caller must already hold mutex_.
  size_t Count(ShipperEvent::Kind kind) const {
    return static_cast<size_t>(
        std::count_if(events_.begin(), events_.end(), [&](const ShipperEvent& e) { return e.kind == kind; }));
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ShipperEvent> events_;
};

class ClassShipperTest : public ServerTest {
 protected:
  // A single source for pupil Аня under the digest "d1g3st". Retries run between 50 and 200 ms so
  // the tests see several within a second.
  ShipperSettings Settings(const std::string& journal) {
    ShipperSettings settings;
    settings.connection = server().Parameters();
    settings.place = {"board-1", "5Б"};
    settings.sources = {{journal, "Аня", "d1g3st", "Книга"}};
    settings.retry = {50ms, 200ms};
    return settings;
  }
  TempFolder folder_;
};

TEST_F(ClassShipperTest, ShipsEachAnswerAsItIsRecorded) {
  const std::string path = folder_ / "book.answers";
  Events events;
  ClassShipper shipper(Settings(path), events.Listener());
  // No answer yet: nothing to do, and no file is made.
  ASSERT_TRUE(events.WaitFor(ShipperEvent::Kind::kUpToDate, 1));
  EXPECT_EQ(events.Fresh(), 0u);
  std::unique_ptr<AnswerJournal> journal = AnswerJournal::Open(path);
  ASSERT_TRUE(journal);
  const std::vector<HistoryRecord> answers = PupilAnswers(0, 3);
  for (size_t i = 0; i < answers.size(); ++i) {
    ASSERT_TRUE(journal->Append(answers[i]));
    // The start gives one up-to-date event and each append one more, so after append i there are i
    // + 2, and the server holds i + 1 rows.
    ASSERT_TRUE(events.WaitFor(ShipperEvent::Kind::kUpToDate, i + 2)) << i;
    EXPECT_EQ(CountAnswers(), static_cast<int>(i + 1));
  }
  EXPECT_EQ(events.Fresh(), 3u);
  EXPECT_EQ(events.CountOf(ShipperEvent::Kind::kUnreachable) + events.CountOf(ShipperEvent::Kind::kProblem),
            0u);
}

TEST_F(ClassShipperTest, AnAbsentServerIsToldOnceAndTheAnswersGoWhenItIsBack) {
  const std::string path = folder_ / "book.answers";
  WriteJournal(path, PupilAnswers(0, 40));
  const std::string journal = FileContent(path);
  // The server is down before the shipper starts.
  ASSERT_TRUE(server().Stop());
  Events events;
  ClassShipper shipper(Settings(path), events.Listener());
  ASSERT_TRUE(events.WaitFor(ShipperEvent::Kind::kUnreachable, 1));
  // Several attempts fail while the test waits; the reader is told once.
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(events.CountOf(ShipperEvent::Kind::kUnreachable), 1u);
  ASSERT_TRUE(server().Start());
  ASSERT_TRUE(events.WaitFor(ShipperEvent::Kind::kUpToDate, 1));
  // After the restart all 40 answers arrive once, and the journal file is unchanged.
  EXPECT_EQ(events.Fresh(), 40u);
  EXPECT_EQ(CountAnswers(), 40);
  EXPECT_EQ(FileContent(path), journal);
}

TEST_F(ClassShipperTest, TablesOfANewerVersionAreToldOnceAndNothingIsShipped) {
  std::unique_ptr<ClassConnection> connection = Connect();
  ASSERT_TRUE(PrepareClassSchema(*connection));
  // Marks the tables with a version past the program's own.
  server().Admin("UPDATE lumiread.schema_version SET version = 7");
  const std::string path = folder_ / "book.answers";
  WriteJournal(path, PupilAnswers(0, 5));
  Events events;
  ClassShipper shipper(Settings(path), events.Listener());
  ASSERT_TRUE(events.WaitFor(ShipperEvent::Kind::kProblem, 1));
  std::this_thread::sleep_for(800ms);
  const std::vector<ShipperEvent> all = events.All();
  // Exactly one event over the whole wait: the refusal is not repeated, and no row is shipped.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].error.code, ClassErrorCode::kNewerSchema);
  EXPECT_EQ(CountAnswers(), 0);
}

TEST_F(ClassShipperTest, StopsAtOnceWhileTheServerHangs) {
  std::unique_ptr<ClassConnection> connection = Connect();
  ASSERT_TRUE(PrepareClassSchema(*connection));
  // The trigger sleeps 60 s inside each insert, so the worker blocks in a query.
  server().Admin(
      "CREATE FUNCTION lumiread.hang() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "PERFORM pg_sleep(60); RETURN NEW; END $$");
  server().Admin(
      "CREATE TRIGGER hang BEFORE INSERT ON lumiread.answers FOR EACH ROW EXECUTE FUNCTION "
      "lumiread.hang()");
  const std::string path = folder_ / "book.answers";
  WriteJournal(path, PupilAnswers(0, 5));
  Events events;
  auto shipper = std::make_unique<ClassShipper>(Settings(path), events.Listener());
  // Until the insert hangs in the trigger.
  for (int i = 0; i < 200 && server().AdminValue("SELECT count(*) FROM pg_stat_activity WHERE wait_event = "
                                                 "'PgSleep'") != "1";
       ++i)
    std::this_thread::sleep_for(50ms);
  const auto start = std::chrono::steady_clock::now();
  // Destroying the shipper must return within 2 s even though the insert would hang for 60, and it
  // must report nothing.
  shipper.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(events.All().empty());
}

// 30 journals of 1000 answers each, shipped by 3 child processes.
TEST_F(ClassShipperTest, ThirtyPupilsFromSeveralMachinesArriveExactlyOnceThoughTheServerStops) {
  constexpr int kPupils = 30;
  constexpr int kAnswers = 1000;
  constexpr int kMachines = 3;
  std::vector<std::string> sources;
  std::vector<std::vector<HistoryRecord>> answers;
  for (int p = 0; p < kPupils; ++p) {
    const std::string path = folder_ / ("pupil" + std::to_string(p) + ".answers");
    answers.push_back(PupilAnswers(p, kAnswers));
    WriteJournal(path, answers.back());
    sources.push_back(path + "=pupil " + std::to_string(p));
  }
  std::unique_ptr<ClassConnection> connection = Connect();
  ASSERT_TRUE(PrepareClassSchema(*connection));
  // Every pupil's journal is shipped by two machines at once (a pupil at a board and a
  // teacher's check), so that each key is raced for.
  std::vector<pid_t> machines;
  for (int m = 0; m < kMachines; ++m) {
    std::vector<std::string> own;
    for (int p = 0; p < kPupils; ++p) {
      // Machine m skips pupil p when (p + m) % 3 is 0, so each pupil goes to exactly two machines.
      // For example, pupil 0 goes to machines 1 and 2, and pupil 1 to machines 0 and 1.
      if ((p + m) % kMachines != 0) own.push_back(sources[static_cast<size_t>(p)]);
    }
    // The child gets the connection string, a machine name, the book digest, and then one
    // "path=pupil name" source for each of its pupils.
    std::vector<std::string> arguments = {std::string(LUMIREAD_BIN_DIR) + "/classroom-ship-child",
                                          server().ConnectionString(), "board", "d1g3st"};
    arguments.insert(arguments.end(), own.begin(), own.end());
    // Each child writes its output to its own file, read back after it exits.
    machines.push_back(testing::Spawn(arguments, folder_ / ("machine" + std::to_string(m)), false));
    ASSERT_NE(machines.back(), 0);
  }
  // Stopped as a crash would stop it, part of the way.
  for (int i = 0; i < 400; ++i) {
    if (CountAnswers() >= kPupils * kAnswers / 5) break;
    std::this_thread::sleep_for(25ms);
  }
  const int before_stop = CountAnswers();
  EXPECT_LT(before_stop, kPupils * kAnswers);
  ASSERT_TRUE(server().Stop(true));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(server().Start());

  size_t fresh = 0;
  for (int m = 0; m < kMachines; ++m) {
    int status = 0;
    ::waitpid(machines[static_cast<size_t>(m)], &status, 0);
    const std::string out = FileContent(folder_ / ("machine" + std::to_string(m)));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    size_t machine_fresh = 0;
    int unreachable = 0;
    // Each child must exit 0 and print "fresh N unreachable M".
    EXPECT_EQ(std::sscanf(out.c_str(), "fresh %zu unreachable %d", &machine_fresh, &unreachable), 2) << out;
    fresh += machine_fresh;
  }
  // Every record once: the right number, and each key holds its own record.
  EXPECT_EQ(CountAnswers(), kPupils * kAnswers);
  // A record raced for by two machines counts as fresh for at most one of them, so the sum cannot
  // exceed the total.
  EXPECT_LE(fresh, static_cast<size_t>(kPupils * kAnswers));
  const auto rows = server().Admin(
      "SELECT pupil, answered_at, answer FROM lumiread.answers ORDER BY pupil, journal_offset");
  ASSERT_EQ(rows->rows.size(), static_cast<size_t>(kPupils * kAnswers));
  size_t wrong = 0;
  for (const auto& row : rows->rows) {
    // The pupil column reads "pupil N", and substr(6) takes N.
    const int p = std::stoi(row[0]->substr(6));
    const auto& pupil = answers[static_cast<size_t>(p)];
    // The row's time minus the pupil's first answer time gives its index into that pupil's
    // records.
    const size_t i = static_cast<size_t>(std::stoll(*row[1]) - pupil[0].time);
    // A row is wrong if its index is out of range or its decoded answer bytes differ from the
    // record's text.
    wrong += i >= pupil.size() || DecodeBytea(*row[2]) != pupil[i].text;
  }
  EXPECT_EQ(wrong, 0u);
  // The journals are as they were written.
  for (int p = 0; p < kPupils; ++p) {
    // Each journal must be byte-for-byte what JournalBytes makes from its records, so shipping
    // left the files untouched.
    const std::vector<uint8_t> bytes = testing::JournalBytes(answers[static_cast<size_t>(p)]);
    EXPECT_EQ(FileContent(folder_ / ("pupil" + std::to_string(p) + ".answers")),
              std::string(bytes.begin(), bytes.end()));
  }
}

}  // namespace
}  // namespace lumiread
