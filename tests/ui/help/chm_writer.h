// Writes help files (CHM) for tests the way the help compiler lays them out: the file and
// directory headers with their identifiers, listing chunks with their quick-reference areas,
// as many index levels as the entries need, the uncompressed section with the LZX objects
// (name list, transform list, span, control data, reset table) and the pages in an LZX-
// compressed section (verbatim blocks with matches, a reset every few 32 KiB frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumiread::testing {

struct ChmEntry {
  std::string path;  // "/html/About.htm"
  std::string content;
  bool compressed = true;  // false: in the uncompressed section, as the compiler keeps "/#SYSTEM"
};

struct ChmOptions {
  int version = 3;               // the file header's version, 2 or 3
  uint32_t chunk_size = 0x1000;  // directory chunks; small ones give deep indexes
  uint32_t window_units = 2;     // the LZX window in 32 KiB units, a power of two up to 64
  uint32_t reset_units = 2;      // the reset interval in 32 KiB units (a multiple of half the window)
  uint32_t windows_per_reset = 1;
  // A hostile stream: the first frame starts with an uncompressed LZX block that sets the
  // repeated match offset to this, and a match repeating it follows. 0: none.
  uint32_t hostile_repeat_offset = 0;
};

// Where the writer put what tests patch, as offsets into the file.
struct ChmLayout {
  size_t directory = 0;  // the directory header ("ITSP")
  size_t chunks = 0;     // chunk 0
  size_t listing_chunks = 0;
  size_t index_levels = 0;  // index levels above the listing chunks
  size_t content_section = 0;
  size_t control_data = 0;
  size_t reset_table = 0;
  size_t compressed = 0;  // the LZX stream
  size_t frames = 0;
};

void PutLe(std::string& out, uint64_t value, int bytes);
// The directory's variable-length numbers: seven bits a byte, most significant first, the
// high bit set on all bytes but the last.
std::string EncodeCword(uint64_t value);
std::string BuildChm(const std::vector<ChmEntry>& entries, const ChmOptions& options = {},
                     ChmLayout* layout = nullptr);

}  // namespace lumiread::testing
