// The files a page may open with "start://" addresses: only those inside the program's folder.
#pragma once

#include <string>
#include <string_view>

namespace lumiread {

struct StartPath {
  std::string full_path;  // program folder + "/" + the decoded path, as the reader would name it
  std::string real_path;  // the resolved file inside the program folder; empty when refused
};

// Decodes the path of a "start://" address (the text from its ninth character: "%20" is a blank,
// "//" collapses to "/") and places it in the program folder. '\\' separates like '/', and names
// match whatever their letter case (books were written for a system that ignored it): an entry
// spelled as written wins, else the first in name order that equals it once lowered. The file must
// exist and, with every symbolic link and ".." resolved, lie inside the program folder (or be
// that folder).
StartPath ResolveStartPath(const std::string& program_folder, std::u16string_view url);

}  // namespace lumiread
