// vfs_archive-seeds DIR: writes small inputs for the vfs_archive fuzz target. The first
// byte of each chooses the target's part: 0 a decoded directory, 1 one entry's flags,
// plain size and payload, 2 a whole archive image, 3 a program file.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "lumiread-vfs/archive_writer.h"
#include "lumiread-vfs/pe_program.h"
#include "vfs/archive_format.h"

namespace lumiread {
namespace {

namespace f = vfs_format;

// Writes a record of f::kRecordSize bytes with a 64-bit offset at 0, the plain size at 8 and the
// stored size at 12, the rest zero. A name follows as little-endian UTF-16 units plus two zero
// bytes; for example, u"info.txt" adds 16+2 bytes. A null name adds nothing.
std::string Record(uint64_t offset, uint32_t plain, uint32_t stored, const std::u16string* name) {
  std::string out(f::kRecordSize, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(out.data());
  f::StoreU64(bytes, offset);
  f::StoreU32(bytes + 8, plain);
  f::StoreU32(bytes + 12, stored);
  if (name == nullptr) return out;
  for (char16_t unit : *name) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out + std::string(2, '\0');
}

// The selector byte 1, then the flags byte and the 32-bit plain size, then the payload unchanged.
// For example, Entry(0, 0, "hello, book") is 1+5+11 = 17 bytes.
std::string Entry(uint8_t flags, uint32_t plain_size, const std::string& payload) {
  std::string out(5, '\0');
  out[0] = static_cast<char>(flags);
  f::StoreU32(reinterpret_cast<uint8_t*>(out.data()) + 1, plain_size);
  return std::string(1, '\1') + out + payload;
}

std::string Deflate(const std::string& plain) {
  // compressBound sizes the buffer for the worst case; compress2 at level 9 then lowers length to
  // the real size, and the resize trims to it.
  uLongf length = compressBound(plain.size());
  std::string out(length, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
            plain.size(), 9);
  out.resize(length);
  return out;
}

std::string Image(const ArchiveWriter& writer, const ArchiveKey& key, bool top_end_marker) {
  WriterOptions options;
  options.top_end_marker = top_end_marker;
  std::string image;
  writer.Build(key, options, &image);
  // The leading selector 2 marks an image seed; the program seeds strip it with substr(1) and put
  // the image after the program bytes.
  return std::string(1, '\2') + image;
}

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  using namespace lumiread;
  if (argc != 2) {
    std::fprintf(stderr, "usage: vfs_archive-seeds DIR\n");
    return 1;
  }
  const std::optional<ArchiveKey> key = ArchiveKey::BuiltIn();
  // Without a built-in key, no seed is written and the exit status is 1.
  if (!key) return 1;
  const std::u16string book = u"book", info = u"info.txt", empty = u"empty", dots = u"..";
  const uint64_t folder = f::kFolderOffset;
  std::vector<std::pair<std::string, std::string>> seeds;
  // A directory seed behind selector 0: folder and file records, two nameless records with plain
  // size ~0u, and a ".." name.
  seeds.emplace_back("index-tree", std::string(1, '\0') + Record(folder, 0, 0, &book) +
                                       Record(0, 5, 13, &info) + Record(folder, 0, 0, &empty) +
                                       Record(folder, ~0u, 0, nullptr) + Record(8, 3, 11, &info) +
                                       Record(folder, ~0u, 0, nullptr) + Record(16, 0, 8, &dots));
  std::string deep(1, '\0');
  // Seventy folder records in a row, all named "book".
  for (int i = 0; i < 70; ++i) deep += Record(folder, 0, 0, &book);
  seeds.emplace_back("index-deep", deep);
  const std::string text(300, 'a');
  seeds.emplace_back("entry-stored", Entry(0, 0, "hello, book"));
  seeds.emplace_back("entry-compressed", Entry(3, text.size(), Deflate(text)));
  // Claims a plain size of 0xFFFFFFF0 although the stream inflates to only 300 bytes.
  seeds.emplace_back("entry-compressed-hostile-size", Entry(3, 0xFFFFFFF0u, Deflate(text)));
  seeds.emplace_back("entry-empty", Entry(0, 0, ""));
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  writer.AddFile(u"info.txt", "title=Book\r\n");
  // A second "info.txt" in the same folder gives the image a duplicate name.
  writer.AddFile(u"info.txt", text);
  writer.OpenFolder(u"empty");
  writer.CloseFolder();
  writer.CloseFolder();
  writer.AddFile(u"f", "");
  seeds.emplace_back("image-book", Image(writer, *key, true));
  // The same tree built with top_end_marker turned off.
  seeds.emplace_back("image-no-end-marker", Image(writer, *key, false));
  const std::string program =
      PeProgram({.sections = {{0x200, 0x100}, {0x300, 0x100}, {0, 0}}, .length = 0x400});
  seeds.emplace_back("program-with-book", "\3" + program + Image(writer, *key, true).substr(1));
  // A PE32+ file whose certificate table covers 0x300-0x400. With zero symbols at 0x300, the
  // string table's length field is also written at 0x300.
  const std::string signed_program = PeProgram({.sections = {{0x200, 0x100}},
                                                .length = 0x400,
                                                .optional_size = 0xF0,
                                                .magic = kPe32Plus,
                                                .machine = 0x8664,
                                                .certificates = PeTable{0x300, 0x100},
                                                .symbols = PeSymbols{0x300, 0, 4}});
  seeds.emplace_back("program-signed-with-book", "\3" + signed_program + Image(writer, *key, true).substr(1));
  seeds.emplace_back(
      "program-unstripped-with-book",
      "\3" + PeProgram({.sections = {{0x200, 0x100}}, .length = 0x316, .symbols = PeSymbols{0x300, 1, 4}}) +
          Image(writer, *key, true).substr(1));
  seeds.emplace_back(
      "program-hostile-sections",
      "\3" + PeProgram({.sections = {{0x200, 0xFFFFFFFF}}, .length = 0x400, .section_count = 0xFFFF}));
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
    out << bytes;
    // The first stream failure ends the run with status 1; files already written stay.
    if (!out) return 1;
  }
  return 0;
}
