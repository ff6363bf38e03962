// What a run of the player is made of, built once by PlayerApp and handed to the window: the
// book, its settings, the reader's settings, the open book's session and host, the reporter and
// the folders. Nothing in the window reaches a process-wide store of its own.
#pragma once

#include <functional>
#include <string>

namespace lumiread {

class BookSession;
class BookSource;
class PlayerHost;
class SettingsStore;
class VfsArchive;
class WindowReporter;
struct CommandLine;

struct PlayerContext {
  VfsArchive& archive;
  CommandLine& command_line;
  BookSource& book;
  const SettingsStore& book_info;
  // The reader's settings ("config.txt"), saved by save_user_config at once after a change.
  SettingsStore& user_config;
  std::function<void()> save_user_config;
  BookSession& session;
  PlayerHost& host;
  WindowReporter& reporter;
  std::string run_folder;    // this run's own folder, ending in '/'
  std::string data_folder;   // the reader's data folder, ending in '/'
  std::string pupil;         // who studies this run: the name the class database keys the answers by
  std::string cache_folder;  // where the search index is kept
};

}  // namespace lumiread
