// What the title screen reads from the book: the settings of "/title/info.txt" and which of
// its two buttons the book can offer.
#pragma once

#include <string>

#include "app/settings_store.h"
#include "ui/title/title_layout.h"
#include "vfs/archive.h"

namespace lumiread {

// Parses the archive's "/title/info.txt" into settings. True when the title screen is shown:
// the file exists and its "show" is not false.
bool LoadTitleSettings(VfsArchive& archive, SettingsStore& settings);

// Fills the offered buttons of facts: "Запуск" when the archive holds "/book/info.txt",
// "Установка" when it holds "/install/info.txt" or program_folder has a file "install.exe".
void FindTitleButtons(VfsArchive& archive, const std::string& program_folder, TitleFacts& facts);

}  // namespace lumiread
