/*
 * Keeps the pupil names of the account's settings as one string joined by '|', checking each name
 * with IsPupilName on every read and write so that malformed or repeated entries are dropped
 * without error. ReadPupils and StorePupils are the only code that touches the "pupils" key, and
 * AddPupil goes through both of them. PupilFolder turns a name into a hex folder name, which
 * MakePupilFolder then creates together with its parent. AccountPupilName falls back from the
 * login entry to $USER and then to "pupil".
 */
#include "classroom/pupils.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/settings_store.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr std::u16string_view kPupilsKey = u"pupils";
constexpr char16_t kSeparator = u'|';

// EEXIST counts as success, so a folder that is already there is made again without failing.
bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

}  // namespace

bool IsPupilName(std::string_view name) {
  // The limit counts bytes, not characters: 120 bytes hold as few as 30 four-byte characters.
  if (name.empty() || name.size() > kMaxPupilName || !IsUtf8(name)) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above pass, since every UTF-8 lead and continuation byte is one; '|' is
    // refused because it separates the stored names.
    return byte < 0x20 || byte == 0x7F || c == '|';
  });
}

std::vector<std::string> ReadPupils(const SettingsStore& config) {
  const std::u16string list = config.GetString(kPupilsKey);
  std::vector<std::string> names;
  size_t start = 0;
  // With "<=", the text after the last '|' is read too. For "Ann|Bo" (six units), the pieces are
  // 0..3 and 4..6; start then becomes 7 and the loop ends.
  while (start <= list.size()) {
    const size_t end = std::min(list.find(kSeparator, start), list.size());
    std::string name = Utf16ToUtf8(std::u16string_view(list).substr(start, end - start));
    if (IsPupilName(name) && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

bool AddPupil(SettingsStore& config, std::string_view name) {
  std::vector<std::string> names = ReadPupils(config);
  // The duplicate check compares against the cleaned list that ReadPupils returns, not the raw
  // stored string.
  if (!IsPupilName(name) || std::find(names.begin(), names.end(), name) != names.end()) return false;
  names.emplace_back(name);
  StorePupils(config, names);
  return true;
}

void StorePupils(SettingsStore& config, const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  std::u16string list;
  for (const std::string& name : names) {
    // kept only tracks the names taken so far, so that a repeat is skipped; list grows alongside
    // it.
    if (!IsPupilName(name) || std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
    kept.push_back(name);
    if (!list.empty()) list += kSeparator;
    list += Utf8ToUtf16(name);
  }
  config.Set(kPupilsKey, list);
}

bool AdultsAskForPupil(const SettingsStore& config) { return config.GetBool(u"class-ask-pupil", false); }

void SetAdultsAskForPupil(SettingsStore& config, bool ask) { config.SetBool(u"class-ask-pupil", ask); }

bool AsksForPupil(const SettingsStore& book_info, const SettingsStore& config) {
  return book_info.GetBool(u"ask-pupil", false) || AdultsAskForPupil(config);
}

std::string PupilFolder(const std::string& data_folder, std::string_view name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string folder = data_folder + "pupils/";
  // Each byte becomes two lowercase hex digits; for example, "Bo" (0x42 0x6F) ends the path in
  // "pupils/426f/".
  for (unsigned char b : name) (folder += kDigits[b >> 4]) += kDigits[b & 15];
  return folder + "/";
}

bool MakePupilFolder(const std::string& folder) {
  // Expects the trailing '/' that PupilFolder adds. The parent ("…/pupils") is made first, then
  // the pupil's own folder.
  const std::string without_slash = folder.substr(0, folder.size() - 1);
  const size_t above = without_slash.rfind('/');
  return above != std::string::npos && MakeFolder(without_slash.substr(0, above)) &&
         MakeFolder(without_slash);
}

std::string AccountPupilName() {
  passwd entry{};
  passwd* found = nullptr;
  // When the entry does not fit this buffer, getpwuid_r fails, and the name comes from $USER
  // instead.
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && *found->pw_name != '\0')
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr && *user != '\0' ? user : "pupil";
}

}  // namespace lumiread
