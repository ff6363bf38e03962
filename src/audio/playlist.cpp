/*
 * Lists the MP3 tracks of a folder through POSIX directory calls and keeps only regular files
 * whose names end in ".mp3" in any case. The names are sorted into a stable order. LocateFile then
 * finds a remembered name in that list, preferring an exact match.
 */
#include "audio/playlist.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace lumiread {

namespace {

// Only ASCII letters change; every other byte, UTF-8 sequences included, passes through unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsMp3Name(const std::string& name) {
  return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".mp3";
}

}  // namespace

std::vector<std::string> ListMp3Files(const std::string& folder) {
  std::vector<std::string> names;
  const std::string dir = folder.empty() ? "." : folder;
  // closedir runs on every return once the folder is open; a folder that cannot be opened gives an
  // empty list.
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(dir.c_str()), closedir);
  if (!handle) return names;
  while (const dirent* entry = readdir(handle.get())) {
    const std::string name = entry->d_name;
    if (!IsMp3Name(name)) continue;
    // Only regular files: a folder or a pipe named like an MP3 is no track.
    struct stat st {};
    // No second slash is added when the folder already ends with one.
    const std::string path = dir + (dir.ends_with('/') ? "" : "/") + name;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    // "B.mp3" and "a.mp3" sort as a, then B; "a.mp3" and "A.mp3" are equal ignoring case, so the
    // bytes decide and "A.mp3" comes first.
    return la != lb ? la < lb : a < b;
  });
  return names;
}

int LocateFile(const std::vector<std::string>& files, const std::string& name) {
  auto it = std::find(files.begin(), files.end(), name);
  if (it == files.end()) {
    const std::string lower = Lower(name);
    it = std::find_if(files.begin(), files.end(), [&](const std::string& f) { return Lower(f) == lower; });
  }
  return it == files.end() ? -1 : static_cast<int>(it - files.begin());
}

}  // namespace lumiread
