// Whether a help file (CHM) has the structure chmlib reads safely. chmlib trusts every offset,
// count and size the file gives; the check reads them first, the way chmlib will, and refuses
// a file whose directory or compressed section would make chmlib read outside its buffers,
// loop, or divide by zero. No toolkit here, so that it is fuzzed with the reading.
#pragma once

namespace lumiread {

// The most index levels (index chunks above the listing chunks) accepted; help files as the
// help compiler writes them have one to three.
inline constexpr int kMaxChmIndexLevels = 8;

// Checks the file open as fd (read by position; the descriptor's offset is left alone):
//  - the file and directory headers as chmlib reads them (the chunk count at 0x2C of the
//    directory header), the directory inside the file;
//  - every directory chunk chmlib can reach: the listing chain from its first chunk, without
//    cycles, and the index from its root, index chunks naming index or listing chunks, at most
//    kMaxChmIndexLevels deep, without cycles; every entry inside its chunk's used part, with a
//    name of 1 to 512 bytes;
//  - when chmlib will decompress (the LZX reset table, content and control data are there):
//    a window of 32 KiB to 2 MiB, a reset interval it divides, at least one window per reset,
//    32 KiB frames, reset-table entries that rise by at most a compressed frame and lie inside
//    the compressed section, which lies inside the file, and every compressed entry inside the
//    section's uncompressed length. Compressed entries without a usable LZX set-up are refused.
bool ChmStructureIsSound(int fd);

}  // namespace lumiread
