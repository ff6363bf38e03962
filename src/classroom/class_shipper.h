// The shipping worker: a thread of its own that ships the answer journals to the class server
// at start and again whenever a journal is written (the kernel tells of every write to their
// folders, so an idle worker takes no processor time), keeps one connection open, and after a
// failure tries again after growing waits. It tells what happens through a listener called on
// its own thread: a failure once until things change, records the server holds with other
// content once each.
#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "classroom/class_connection.h"
#include "classroom/class_error.h"
#include "classroom/class_settings.h"
#include "classroom/journal_shipping.h"
#include "classroom/retry_waits.h"

namespace lumiread {

struct ShipperEvent {
  enum class Kind {
    kUpToDate,     // a pass shipped every journal to its end
    kUnreachable,  // the server cannot be reached, or the connection broke or hung
    kProblem,      // the server refused, its tables are of another version or shape, a file failed
    kConflicts,    // the server holds records under their keys with other content
  };
  Kind kind = Kind::kUpToDate;
  ClassError error;                   // kUnreachable, kProblem
  size_t fresh = 0;                   // kUpToDate: records that pass shipped
  std::string journal;                // kConflicts: the journal
  std::vector<uint64_t> conflicting;  // kConflicts: the records' journal offsets
};

struct ShipperSettings {
  ConnectionParameters connection;
  ClassPlace place;
  std::vector<JournalSource> sources;
  RetryPolicy retry;
  std::chrono::milliseconds answer_time{std::chrono::seconds(30)};  // a connection or a statement
};

class ClassShipper {
 public:
  using Listener = std::function<void(const ShipperEvent&)>;

  // Starts the worker; listener is called on the worker's thread.
  ClassShipper(ShipperSettings settings, Listener listener);
  // Stops the worker at once (a statement under way is abandoned and its transaction rolled
  // back by the server) and waits for its thread.
  ~ClassShipper();
  ClassShipper(const ClassShipper&) = delete;
  ClassShipper& operator=(const ClassShipper&) = delete;

 private:
  void Work();
  // Connects when there is no connection, then ships every journal; false with why not.
  bool Pass(size_t& fresh, ClassError& error);
  void Tell(const ClassError& error);

  ShipperSettings settings_;
  Listener listener_;
  StopSignal stop_;
  std::unique_ptr<ClassConnection> connection_;
  std::optional<ClassError> told_;  // the failure told last, until a pass succeeds
  std::thread thread_;
};

}  // namespace lumiread
