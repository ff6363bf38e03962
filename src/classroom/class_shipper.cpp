#include "classroom/class_shipper.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <set>

#include "classroom/class_schema.h"
#include "classroom/shipped_offset.h"
#include "folders/interrupted_saves.h"
#include "platform/random.h"

namespace lumiread {
namespace {

using Clock = std::chrono::steady_clock;

// Without word from the kernel (no watch could be set), the journals are looked at this often.
constexpr std::chrono::seconds kLookAgain(60);

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsUnreachable(ClassErrorCode code) {
  return code == ClassErrorCode::kUnreachable || code == ClassErrorCode::kConnectionLost ||
         code == ClassErrorCode::kTimedOut;
}

// Word from the kernel whenever a journal is written; the worker sleeps in poll() until then.
class JournalWatch {
 public:
  explicit JournalWatch(const std::vector<JournalSource>& sources)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    std::set<std::string> folders;
    for (const JournalSource& source : sources) {
      folders.insert(FolderOf(source.journal_path));
      names_.insert(NameOf(source.journal_path));
    }
    for (const std::string& folder : folders) {
      // A journal is appended and closed, or made new and renamed into place.
      if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
        complete_ = false;
    }
    complete_ = complete_ && fd_ >= 0;
  }
  ~JournalWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  JournalWatch(const JournalWatch&) = delete;
  JournalWatch& operator=(const JournalWatch&) = delete;

  int fd() const { return fd_; }
  // Whether every folder is watched; when not, the journals are looked at now and then.
  bool complete() const { return complete_; }

  // Reads what the kernel said; true when a journal was written.
  bool TakeJournalWrites() {
    bool written = false;
    alignas(inotify_event) char buffer[4096];
    while (true) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && names_.contains(event->name)) written = true;
        // A full queue lost some words: look at everything.
        if ((event->mask & IN_Q_OVERFLOW) != 0) written = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return written;
  }

 private:
  int fd_;
  std::set<std::string, std::less<>> names_;
  bool complete_ = true;
};

}  // namespace

ClassShipper::ClassShipper(ShipperSettings settings, Listener listener)
    : settings_(std::move(settings)), listener_(std::move(listener)), thread_([this] { Work(); }) {}

ClassShipper::~ClassShipper() {
  stop_.Raise();
  thread_.join();
}

void ClassShipper::Work() {
  const time_t now = std::time(nullptr);
  for (const JournalSource& source : settings_.sources)
    RemoveInterruptedSaves(FolderOf(source.journal_path), ".shipped", now);
  JournalWatch watch(settings_.sources);
  uint64_t seed = 0;
  if (!RandomBytes(&seed, sizeof seed)) seed = static_cast<uint64_t>(now);
  RetryWaits waits(settings_.retry, seed);
  // When the next pass is due: at once at start, after a wait after a failure.
  std::optional<Clock::time_point> due = Clock::now();
  while (!stop_.raised()) {
    if (due && Clock::now() >= *due) {
      size_t fresh = 0;
      ClassError error;
      if (Pass(fresh, error)) {
        told_.reset();
        waits.Reset();
        due.reset();
        ShipperEvent event;
        event.fresh = fresh;
        listener_(event);
      } else if (error.code == ClassErrorCode::kStopped) {
        break;
      } else {
        connection_.reset();
        Tell(error);
        due = Clock::now() + waits.Next();
      }
    }
    // Asleep until a journal is written, the stop, the retry, or the next look without the kernel's word.
    std::optional<Clock::time_point> wake = due;
    if (!wake && !watch.complete()) wake = Clock::now() + kLookAgain;
    int timeout = -1;
    if (wake) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
    }
    pollfd fds[2] = {{stop_.fd(), POLLIN, 0}, {watch.fd(), POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
    // A write while a retry waits leaves the retry when it was.
    if (fds[1].revents != 0 && watch.TakeJournalWrites() && !due) due = Clock::now();
    if (!due && wake && Clock::now() >= *wake) due = Clock::now();
  }
}

bool ClassShipper::Pass(size_t& fresh, ClassError& error) {
  // A connection kept from an earlier pass may have been broken since (a server restarted):
  // the pass is tried once more on a new one before anything is said.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool reused = connection_ != nullptr;
    if (!connection_) {
      connection_ = ClassConnection::Open(settings_.connection, settings_.answer_time, &stop_, &error);
      if (!connection_ || !PrepareClassSchema(*connection_, &error)) return false;
    }
    bool shipped = true;
    for (const JournalSource& source : settings_.sources) {
      ShipTally tally;
      shipped = ShipJournal(*connection_, settings_.place, source, tally, &error);
      fresh += tally.fresh;
      if (!tally.conflicting.empty()) {
        ShipperEvent event;
        event.kind = ShipperEvent::Kind::kConflicts;
        event.journal = source.journal_path;
        event.conflicting = std::move(tally.conflicting);
        listener_(event);
      }
      if (!shipped) break;
    }
    if (shipped) return true;
    if (!reused || error.code != ClassErrorCode::kConnectionLost) return false;
    connection_.reset();
  }
  return false;
}

void ClassShipper::Tell(const ClassError& error) {
  const bool unreachable = IsUnreachable(error.code);
  // Unreachable is said once whatever words the attempts fail with; another failure once as it is.
  if (told_ &&
      (unreachable ? IsUnreachable(told_->code) : told_->code == error.code && told_->detail == error.detail))
    return;
  told_ = error;
  ShipperEvent event;
  event.kind = unreachable ? ShipperEvent::Kind::kUnreachable : ShipperEvent::Kind::kProblem;
  event.error = error;
  listener_(event);
}

}  // namespace lumiread
