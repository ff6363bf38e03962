// The pupils who study on one shared account of a machine: their names, kept in the account's
// settings ("config.txt", key "pupils", '|' between names), and the folder where each one's
// answer history, marks and places in books are kept. Whether the player asks who is studying
// is the book's choice ("ask-pupil") or the adults' ("class-ask-pupil"); otherwise the account
// is one pupil, named by its login, with its files in the data folder itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

class SettingsStore;

// At most this many bytes of UTF-8.
inline constexpr size_t kMaxPupilName = 120;

// Well-formed UTF-8 of 1 to kMaxPupilName bytes, with no control character, no '|' and no blank
// at either end.
bool IsPupilName(std::string_view name);

// The names, in the order they were added; what is no pupil name is left out.
std::vector<std::string> ReadPupils(const SettingsStore& config);
// Adds the name at the end; false when it is no pupil name or is there already.
bool AddPupil(SettingsStore& config, std::string_view name);
// Keeps these names instead, in this order; what is no pupil name, or a name again, is left out.
void StorePupils(SettingsStore& config, const std::vector<std::string>& names);

// Whether the adults' settings ask; whether the book or they do.
bool AdultsAskForPupil(const SettingsStore& config);
void SetAdultsAskForPupil(SettingsStore& config, bool ask);
bool AsksForPupil(const SettingsStore& book_info, const SettingsStore& config);

// data_folder + "pupils/" + the name's UTF-8 bytes in hex + '/': any name makes one plain
// folder name.
std::string PupilFolder(const std::string& data_folder, std::string_view name);
// Makes the folder and the one above it (mode 0700) where they are missing.
bool MakePupilFolder(const std::string& folder);

// The account's own pupil: its login name.
std::string AccountPupilName();

}  // namespace lumiread
