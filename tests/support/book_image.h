// Books the tests pack with the archive writer: settings text stored the way books store it,
// and the archive written under the built-in key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lumiread-vfs/archive_writer.h"
#include "text/text_codec.h"
#include "vfs/archive_key.h"

namespace lumiread::testing {

// Settings and contents files are UTF-16LE with a byte-order mark.
inline std::string BookText(std::u16string_view lines) { return "\xFF\xFE" + EncodeUtf16Le(lines); }

// Builds writer's archive under the built-in key and writes it to path in one file; false,
// with the reason in *error, when it cannot be built or written.
inline bool WriteBook(const ArchiveWriter& writer, const std::string& path, std::string* error) {
  const std::optional<ArchiveKey> key = ArchiveKey::BuiltIn();
  std::string image;
  if (!key) {
    *error = "no built-in key";
    return false;
  }
  return writer.Build(*key, {}, &image, error) && WriteArchiveImage(image, path, 0, error);
}

}  // namespace lumiread::testing
