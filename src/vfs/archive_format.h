// Byte layout of a book archive, shared by the reader, the writer and the fuzz target.
//
// Header at the base offset B: "VFS", one free byte, directory plain size (u32),
// directory stored size (u32), directory check (u32); then the directory in stored
// form, then the data area A = B + 16 + Ceil8(directory stored size). Every entry's
// stored form is an 8-byte IV (bit 0 of byte 0: zlib-compressed) followed by Blowfish
// CBC ciphertext; it occupies Ceil8(stored size) bytes. All integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumiread::vfs_format {

inline constexpr char kMagic[3] = {'V', 'F', 'S'};
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kRecordSize = 24;
inline constexpr size_t kIvSize = 8;
inline constexpr uint64_t kFolderOffset = ~uint64_t{0};
inline constexpr uint32_t kEndMarkerSize = ~uint32_t{0};
inline constexpr uint8_t kCompressedFlag = 0x01;

// Folders nested deeper than this make the directory invalid: nothing real is that deep,
// and it bounds the recursion of every consumer of the tree.
inline constexpr int kMaxDepth = 64;

// zlib cannot expand data by more than about 1032:1; a plain size beyond this bound
// for a given compressed payload can only come from a hostile directory.
inline constexpr uint64_t kMaxInflateRatio = 1032;
inline constexpr uint64_t kInflateSlack = 64;

// A program file with an appended archive ends with this trailer: the magic followed
// by the archive's base offset (u64) inside the program file.
inline constexpr char kTrailerMagic[8] = {'L', 'M', 'R', 'D', 'V', 'F', 'S', '1'};
inline constexpr size_t kTrailerSize = 16;

// The base offset of an archive appended to a program file without a trailer.
inline constexpr uint64_t kFixedAppendOffset = 540672;

constexpr uint64_t Ceil8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }

inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint64_t LoadU64(const uint8_t* p) { return uint64_t{LoadU32(p)} | uint64_t{LoadU32(p + 4)} << 32; }
inline void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64(uint8_t* p, uint64_t v) {
  StoreU32(p, static_cast<uint32_t>(v));
  StoreU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Whether a stored size S and plain size P can describe one entry: S covers the IV;
// an uncompressed payload is exactly P bytes; a compressed one cannot inflate beyond
// zlib's maximum ratio.
inline bool SizesPlausible(uint32_t stored, uint32_t plain, bool compressed) {
  if (stored < kIvSize) return false;
  const uint64_t payload = stored - kIvSize;
  if (!compressed) return payload == plain;
  return plain <= payload * kMaxInflateRatio + kInflateSlack;
}

}  // namespace lumiread::vfs_format
