#include "platform/open_file.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace lumiread {

namespace {

// Waits for the child so that it leaves no zombie. A detached thread per opened
// file rather than a double fork: forking a process full of threads (the window,
// the audio players) may only call async-signal-safe functions before exec, and
// posix_spawnp reports an exec failure directly only to its own caller. The
// thread waits for this one child by its id, so it takes no other child's status.
void ReapInBackground(pid_t pid) {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the child stays a zombie until this process ends,
    // which costs one process-table entry and nothing else.
  }
}

}  // namespace

bool OpenWithDefaultProgram(const std::string& path) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // The file's own folder as working folder, as a program opened from a book
  // expects; a relative path keeps the current one so that it still names the file.
  if (path.starts_with('/')) {
    const std::string folder = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  }
  char program[] = "xdg-open";
  std::string argument = path;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  ReapInBackground(pid);
  return true;
}

}  // namespace lumiread
