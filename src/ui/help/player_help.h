// The player's own help, for a book that has no help file: a short guide (the keys, the menus,
// marks, search) and the About page (the program's version, the book's caption, the components
// the program ships with and their licences), in Russian or Ukrainian.
#pragma once

#include <QString>

#include "ui/help/help_window.h"

namespace lumiread {

inline constexpr char kPlayerGuidePage[] = "/lumiread/guide.htm";
inline constexpr char kPlayerAboutPage[] = "/lumiread/about.htm";

// The keys of the guide come from the command table, so the guide names the keys that work.
OwnHelpPages PlayerHelpPages(const QString& caption, bool ukrainian);

}  // namespace lumiread
