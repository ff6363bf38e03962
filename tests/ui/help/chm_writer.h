// Writes small help files for tests: one directory chunk and every file stored uncompressed,
// which the help file format allows and chmlib reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumiread::testing {

struct ChmEntry {
  std::string path;  // "/html/About.htm"
  std::string content;
};

inline void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The directory's variable-length numbers: seven bits a byte, most significant first, the
// high bit set on all bytes but the last.
inline std::string EncodeCword(uint64_t value) {
  std::string out(1, static_cast<char>(value & 0x7f));
  while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7f)));
  return out;
}

inline constexpr uint32_t kTestChmBlock = 0x1000;

inline std::string BuildChm(const std::vector<ChmEntry>& entries) {
  std::string listing;
  std::string data;
  for (const ChmEntry& entry : entries) {
    listing += EncodeCword(entry.path.size()) + entry.path + EncodeCword(0) + EncodeCword(data.size()) +
               EncodeCword(entry.content.size());
    data += entry.content;
  }
  const uint64_t dir_offset = 0x60 + 0x18;
  const uint64_t dir_len = 0x54 + kTestChmBlock;
  std::string out = "ITSF";
  PutLe(out, 3, 4);     // version
  PutLe(out, 0x60, 4);  // header length
  PutLe(out, 1, 4);
  PutLe(out, 0, 4);              // time stamp
  PutLe(out, 0x419, 4);          // language
  out += std::string(32, '\0');  // two identifiers
  PutLe(out, 0x60, 8);           // header section
  PutLe(out, 0x18, 8);
  PutLe(out, dir_offset, 8);
  PutLe(out, dir_len, 8);
  PutLe(out, dir_offset + dir_len, 8);  // content section 0
  out += std::string(0x18, '\0');
  out += "ITSP";
  PutLe(out, 1, 4);
  PutLe(out, 0x54, 4);
  PutLe(out, 10, 4);
  PutLe(out, kTestChmBlock, 4);
  PutLe(out, 2, 4);           // index interval
  PutLe(out, 1, 4);           // depth
  PutLe(out, 0xffffffff, 4);  // no index chunk
  PutLe(out, 0, 4);           // first listing chunk
  PutLe(out, 0xffffffff, 4);
  PutLe(out, 1, 4);  // chunks
  PutLe(out, 0xffffffff, 4);
  PutLe(out, 0x419, 4);
  out += std::string(32, '\0');
  std::string chunk = "PMGL";
  PutLe(chunk, kTestChmBlock - 0x14 - listing.size(), 4);  // free space
  PutLe(chunk, 0, 4);
  PutLe(chunk, 0xffffffff, 4);  // previous chunk
  PutLe(chunk, 0xffffffff, 4);  // next chunk
  chunk += listing;
  chunk.resize(kTestChmBlock, '\0');
  return out + chunk + data;
}

}  // namespace lumiread::testing
