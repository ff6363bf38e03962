#include "ui/help/help_reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <utility>

#include "platform/process.h"

namespace lumiread {
namespace {

constexpr char kReaderName[] = "lumiread-help-reader";

std::optional<std::string>& PathOverride() {
  static std::optional<std::string> path;
  return path;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// The file actions and attributes of the reader's start, released with it.
struct SpawnSetup {
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Starts the reader with its descriptors and signals set; 0 when it could not be started.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments, int file, int output) {
  SpawnSetup setup;
  // Copies above the reader's own descriptors, so that no step of its set-up overwrites one
  // that a later step still reads (the caller's descriptors may be any numbers).
  const Descriptor file_copy(::fcntl(file, F_DUPFD_CLOEXEC, 10));
  const Descriptor output_copy(::fcntl(output, F_DUPFD_CLOEXEC, 10));
  if (file_copy.get() < 0 || output_copy.get() < 0) return 0;
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  // The caller's blocked and ignored signals are not the reader's: a closed pipe or a limit
  // ends it.
  if (posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_adddup2(&setup.actions, output_copy.get(), STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0 ||
      posix_spawn_file_actions_adddup2(&setup.actions, file_copy.get(), 3) != 0 ||
      posix_spawn_file_actions_addclosefrom_np(&setup.actions, 4) != 0 ||
      posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0 ||
      posix_spawnattr_setsigmask(&setup.attributes, &none) != 0 ||
      posix_spawnattr_setsigdefault(&setup.attributes, &all) != 0) {
    return 0;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char* environment[] = {nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environment) != 0)
    return 0;
  return pid;
}

using Clock = std::chrono::steady_clock;

// The time left until deadline in whole milliseconds, for poll; 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int>::max()));
}

// Reads the reader's output until it closes it; false when the deadline passes or the output
// grows past the limit first.
bool Collect(int output, Clock::time_point deadline, size_t limit, std::string& bytes) {
  char buffer[1 << 16];
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd ready{output, POLLIN, 0};
    const int polled = ::poll(&ready, 1, left);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t n = ::read(output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (static_cast<size_t>(n) > limit - bytes.size()) return false;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// Waits for the reader to end (it may close its output and go on), until the deadline at the
// most; true when it has ended. It stays to be reaped.
bool AwaitEnd(pid_t pid, Clock::time_point deadline) {
  // By the system call: glibc 2.36 declares its wrapper without C linkage for C++.
  const Descriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid)
      return true;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    // Without a process descriptor (kernels before 5.3), a look every millisecond.
    pollfd ready{process.get(), POLLIN, 0};
    if (process.get() < 0 || ::poll(&ready, 1, left) < 0) ::usleep(1000);
  }
}

}  // namespace

std::string HelpReaderPath() {
  if (PathOverride()) return *PathOverride();
  static const std::string kPath = [] {
    const std::filesystem::path program_folder = std::filesystem::path(ExecutablePath()).parent_path();
    const std::filesystem::path candidates[] = {program_folder / kReaderName,
                                                program_folder / LUMIREAD_HELP_READER_FROM_PROGRAM,
                                                LUMIREAD_HELP_READER_INSTALLED};
    for (const std::filesystem::path& path : candidates) {
      if (::access(path.c_str(), X_OK) == 0) return path.lexically_normal().string();
    }
    return (program_folder / kReaderName).string();
  }();
  return kPath;
}

void SetHelpReaderPath(std::string path) { PathOverride() = std::move(path); }

std::optional<std::string> RunHelpReader(const std::string& program,
                                         const std::vector<std::string>& arguments, int fd, HelpError* error,
                                         const HelpReaderLimits& limits) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    SetError(error, HelpError::kNoReader);
    return std::nullopt;
  }
  Descriptor output(ends[0]);
  Descriptor input(ends[1]);
  const pid_t pid = Start(program, arguments, fd, input.get());
  // Only the reader holds the writing end now: its end is the output's end.
  input.Close();
  if (pid == 0) {
    SetError(error, HelpError::kNoReader);
    return std::nullopt;
  }
  std::string bytes;
  const Clock::time_point deadline = Clock::now() + limits.time;
  const bool ended = Collect(output.get(), deadline, limits.output, bytes) && AwaitEnd(pid, deadline);
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (!ended || waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    SetError(error, HelpError::kDamaged);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace lumiread
