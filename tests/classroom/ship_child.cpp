// A machine of the exactly-once test: ships the journals named on its command line with the
// shipping worker, as the player does, until one pass found every journal shipped to its end.
// Prints "fresh N unreachable M" (records this process shipped, failures it was told) and exits
// 0, or 1 when 60 seconds were not enough.
//
// Usage: classroom-ship-child CONNINFO MACHINE BOOK JOURNAL=PUPIL...
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "classroom/class_shipper.h"

int main(int argc, char** argv) {
  using namespace lumiread;
  if (argc < 5) return 2;
  std::optional<ConnectionParameters> parameters = ParseConnectionString(argv[1]);
  if (!parameters) return 2;
  ShipperSettings settings;
  settings.connection = *parameters;
  settings.place = {argv[2], "5Б"};
  for (int i = 4; i < argc; ++i) {
    const std::string pair = argv[i];
    const size_t equals = pair.find('=');
    settings.sources.push_back({pair.substr(0, equals), pair.substr(equals + 1), argv[3], "Книга"});
  }
  settings.retry = {std::chrono::milliseconds(50), std::chrono::milliseconds(400)};
  settings.answer_time = std::chrono::seconds(10);

  std::mutex mutex;
  std::condition_variable changed;
  size_t fresh = 0;
  int unreachable = 0;
  bool done = false;
  {
    ClassShipper shipper(settings, [&](const ShipperEvent& event) {
      std::lock_guard lock(mutex);
      if (event.kind == ShipperEvent::Kind::kUnreachable) ++unreachable;
      if (event.kind != ShipperEvent::Kind::kUpToDate)
        std::fprintf(stderr, "told: %s\n", DescribeClassError(event.error).c_str());
      if (event.kind == ShipperEvent::Kind::kUpToDate) {
        fresh += event.fresh;
        done = true;
      }
      changed.notify_all();
    });
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
  }
  std::printf("fresh %zu unreachable %d\n", fresh, unreachable);
  return done ? 0 : 1;
}
