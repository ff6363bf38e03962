// This run's private folder below the temp root, named by the time it was made.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "folders/folders_error.h"

namespace lumiread {

// The local time as 17 digits: year, month, day, hour, minute, second, milliseconds
// ("%04d%02d%02d%02d%02d%02d%03d").
std::string CurrentRunStamp();

// Where run-folder names come from; tests give a fixed stamp to make two runs meet.
using RunStampSource = std::function<std::string()>;

// A run folder this process created and holds. It is held through an open descriptor
// with an exclusive flock(2) lock: the kernel drops the lock when the process ends in
// any way, so a later run tells a folder whose run is gone from a live one by trying
// the lock (IsRunFolderHeld), with no process number that could be reused or belong to
// another PID namespace. Moves, never copies; releases the folder (not deleting it)
// when destroyed.
class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder() { Release(); }
  RunFolder(RunFolder&& other) noexcept;
  RunFolder& operator=(RunFolder&& other) noexcept;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // temp root + name + '/'; empty when nothing is held.
  const std::string& path() const { return path_; }
  bool IsHeld() const { return fd_ >= 0; }

  // Deletes the folder with everything in it, then releases it.
  void Delete();
  void Release();

 private:
  friend std::optional<RunFolder> CreateRunFolder(const std::string&, const std::string&, FoldersError*);
  RunFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_ = -1;
};

// Creates temp_root + stamp with mode 0700, or, when that name is taken, the same name
// with one of the letters a..y appended (the first free one), and holds it. The folder
// is made with mkdir, which fails on an existing name, so nothing planted at a name (a
// link, another user's folder) is ever used; it is then opened without following links
// and checked to be a folder of this user with mode 0700. nullopt, with the reason,
// when the temp root cannot be opened or written (kCannotCreate), every name is taken
// (kNamesTaken), or the new folder was swapped for something else (kNotOwned).
std::optional<RunFolder> CreateRunFolder(const std::string& temp_root, const std::string& stamp,
                                         FoldersError* error = nullptr);

// Whether a run still holds the folder open as folder_fd. When no run does, the caller
// holds it through folder_fd from then on, until that descriptor is closed.
bool IsRunFolderHeld(int folder_fd);

}  // namespace lumiread
