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

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& working_folder) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH only for a name without '/'.
  const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  ReapInBackground(pid);
  return true;
}

bool OpenWithDefaultProgram(const std::string& path) {
  // The file's own folder as working folder, as a program opened from a book
  // expects; a relative path keeps the current one so that it still names the file.
  std::string folder;
  if (path.starts_with('/')) folder = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
  return StartProgram("xdg-open", {path}, folder);
}

}  // namespace lumiread
