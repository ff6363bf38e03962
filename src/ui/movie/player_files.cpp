/*
 * Gathers the places the movie player may be installed and picks the first folder holding its
 * script. CurrentPlayerFilePlaces reads the program path and environment variables into a
 * PlayerFilePlaces. FindPlayerFiles turns that into an ordered list of candidate folders and
 * checks them for ruffle.js only after the whole list is built. Nothing here keeps a result, so
 * every call looks at the file system again.
 */
#include "ui/movie/player_files.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/process.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

constexpr char kPlayerScript[] = "ruffle.js";
constexpr char kDataSubfolder[] = "lumiread/ruffle";

bool HoldsPlayer(const fs::path& folder) {
  std::error_code error;
  return !folder.empty() && fs::is_regular_file(folder / kPlayerScript, error);
}

// The non-empty parts of a ":"-separated list.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> parts;
  while (!list.empty()) {
    const size_t colon = list.find(':');
    const std::string_view part = list.substr(0, colon);
    if (!part.empty()) parts.emplace_back(part);
    // The last part has no colon after it. "a::b:" gives "a" and "b", with the empty part between
    // the colons dropped.
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return parts;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, the same as one set to nothing.
  return value != nullptr ? value : "";
}

}  // namespace

PlayerFilePlaces CurrentPlayerFilePlaces(std::vector<std::string> compiled_in, std::string from_program) {
  return {.program = ExecutablePath(),
          .from_program = std::move(from_program),
          .compiled_in = std::move(compiled_in),
          .data_home = Environment("XDG_DATA_HOME"),
          .home = Environment("HOME"),
          .data_dirs = Environment("XDG_DATA_DIRS"),
          .path = Environment("PATH")};
}

std::string FindPlayerFiles(const PlayerFilePlaces& places) {
  std::vector<fs::path> candidates;
  const fs::path program_folder = fs::path(places.program).parent_path();
  // A program path with no folder part adds neither of the candidates beside the program.
  if (!program_folder.empty()) {
    candidates.push_back(program_folder / "ruffle");
    if (!places.from_program.empty()) candidates.push_back(program_folder / places.from_program);
  }
  // Only absolute data folders count, as the desktop's own rules have it.
  const auto add_data_folder = [&](const std::string& folder) {
    if (fs::path(folder).is_absolute()) candidates.push_back(fs::path(folder) / kDataSubfolder);
  };
  if (!places.data_home.empty()) {
    add_data_folder(places.data_home);
  } else if (!places.home.empty()) {
    add_data_folder(places.home + "/.local/share");
  }
  std::vector<std::string> data_dirs = SplitList(places.data_dirs);
  // An XDG_DATA_DIRS that is unset, or holds only colons, falls back to these two system folders.
  if (data_dirs.empty()) data_dirs = {"/usr/local/share", "/usr/share"};
  for (const std::string& folder : data_dirs) add_data_folder(folder);
  if (!places.from_program.empty()) {
    // PATH is searched only when there is a relative layout to apply. Each absolute PATH folder
    // holding a regular file named lumiread adds itself joined with from_program: /opt/x/bin with
    // ../share/lumiread/ruffle gives /opt/x/bin/../share/lumiread/ruffle.
    for (const std::string& folder : SplitList(places.path)) {
      std::error_code error;
      if (fs::path(folder).is_absolute() && fs::is_regular_file(fs::path(folder) / "lumiread", error))
        candidates.push_back(fs::path(folder) / places.from_program);
    }
  }
  for (const std::string& folder : places.compiled_in) candidates.emplace_back(folder);
  for (const fs::path& folder : candidates) {
    if (!HoldsPlayer(folder)) continue;
    // lexically_normal folds that example to /opt/x/share/lumiread/ruffle, and the trailing slash
    // lets callers append a file name directly.
    std::string found = folder.lexically_normal().string();
    if (!found.ends_with('/')) found += '/';
    return found;
  }
  return {};
}

}  // namespace lumiread
