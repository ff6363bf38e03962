/*
 * Locates the hardinfo file and decodes its UTF-16 little-endian bytes into text.
 */
#include "ui/kiosk/hardware_info.h"

#include <cstdint>

namespace lumiread {

std::string HardwareInfoPath(const std::string& program_folder) { return program_folder + "/hardinfo"; }

std::u16string HardwareInfoText(std::string_view bytes) {
  std::u16string text;
  // Starting at 2 skips the byte-order mark, and the test i + 1 < size drops an odd last byte.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text.push_back(
        static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return text;
}

}  // namespace lumiread
