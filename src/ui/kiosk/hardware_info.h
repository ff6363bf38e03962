// "Об оборудовании": the text of the file "hardinfo" a classroom's installer leaves beside the
// book, describing the machine.
#pragma once

#include <string>
#include <string_view>

namespace lumiread {

// The file's path in the program's folder (no trailing '/').
std::string HardwareInfoPath(const std::string& program_folder);

// The file's text: UTF-16 little-endian after a two-byte byte-order mark; an odd last byte is
// dropped, a file shorter than the mark gives an empty text.
std::u16string HardwareInfoText(std::string_view bytes);

}  // namespace lumiread
