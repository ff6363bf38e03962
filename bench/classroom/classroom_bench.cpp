// Shipping to a local PostgreSQL 15 server (127.0.0.1, password login, as the tests start it):
// records per second of a pass over a journal whose records are all new, and of a pass that
// offers them all again (no note of what was shipped); then the shipping worker idle after it
// shipped everything: the processor time the whole process takes while it waits (its main
// thread sleeps) and what its making added to the resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "classroom/class_schema.h"
#include "classroom/class_shipper.h"
#include "classroom/journal_shipping.h"
#include "classroom/journals.h"
#include "classroom/shipped_offset.h"
#include "classroom/test_server.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

constexpr int kRecords = 10000;

testing::TestServer& Server() {
  static testing::TestServer server;
  return server;
}

struct Fixture {
  Fixture() : journal(folder / "book.answers") {
    testing::WriteJournal(journal, testing::PupilAnswers(0, kRecords));
    connection = ClassConnection::Open(Server().Parameters(), std::chrono::seconds(30), nullptr);
    if (connection) PrepareClassSchema(*connection);
  }
  testing::TempFolder folder;
  std::string journal;
  std::unique_ptr<ClassConnection> connection;
};

void BM_ShipNewRecords(benchmark::State& state, bool known) {
  if (!Server().ok()) {
    state.SkipWithError(Server().error().c_str());
    return;
  }
  Fixture fixture;
  const JournalSource source{fixture.journal, "Аня", "d1g3st", "Книга"};
  ShipTally tally;
  if (known) ShipJournal(*fixture.connection, {"board", "5Б"}, source, tally);
  for (auto _ : state) {
    state.PauseTiming();
    if (!known) Server().Admin("TRUNCATE lumiread.answers");
    std::remove(ShippedOffsetPath(fixture.journal).c_str());
    tally = {};
    state.ResumeTiming();
    if (!ShipJournal(*fixture.connection, {"board", "5Б"}, source, tally)) state.SkipWithError("not shipped");
  }
  if (tally.fresh + tally.known != kRecords) state.SkipWithError("records missing");
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK_CAPTURE(BM_ShipNewRecords, new, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ShipNewRecords, offered_again, true)->Unit(benchmark::kMillisecond)->UseRealTime();

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// VmRSS of /proc/self/status.
double ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6));
  }
  return 0;
}

void BM_IdleWorker(benchmark::State& state) {
  if (!Server().ok()) {
    state.SkipWithError(Server().error().c_str());
    return;
  }
  Fixture fixture;
  Server().Admin("TRUNCATE lumiread.answers");
  ShipperSettings settings;
  settings.connection = Server().Parameters();
  settings.place = {"board", "5Б"};
  settings.sources = {{fixture.journal, "Аня", "d1g3st", "Книга"}};
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable changed;
    bool shipped = false;
    const double before = ResidentKiB();
    ClassShipper shipper(settings, [&](const ShipperEvent& event) {
      std::lock_guard lock(mutex);
      shipped = shipped || event.kind == ShipperEvent::Kind::kUpToDate;
      changed.notify_all();
    });
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return shipped; });
    }
    const double cpu_start = ProcessorSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    const double cpu = ProcessorSeconds() - cpu_start;
    state.counters["idle_cpu_percent_of_a_core"] = 100 * cpu / static_cast<double>(state.range(0));
    state.counters["resident_KiB_added"] = ResidentKiB() - before;
  }
}
BENCHMARK(BM_IdleWorker)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
