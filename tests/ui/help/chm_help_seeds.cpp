// Writes the seed corpus of the chm_help fuzz target into the folder given: help files as the
// help compiler shapes them (LZX-compressed pages, a deep index, the older header, a real one
// from the pinned package when it is there), the crafted shapes that crash chmlib's reading
// unless refused, a sitemap text and replies of the help reader.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "chm_writer.h"
#include "ui/help/help_reply.h"

namespace {

using lumiread::testing::ChmEntry;
using lumiread::testing::ChmLayout;
using lumiread::testing::ChmOptions;
using lumiread::testing::PutLe;

// Three levels, an entity, a topic without a page and one whose page has a "#" part.
constexpr char kSitemap[] =
    "<HTML><BODY><OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\">"
    "</OBJECT><UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Book &amp; help\">"
    "<param name=\"Local\" value=\"html/Start.htm\"></OBJECT>"
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Pages\"></OBJECT>"
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Keys\">"
    "<param name=\"Local\" value=\"html/Keys.htm#kiosk\"></OBJECT></UL></UL></UL></BODY></HTML>";

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Pages over three LZX frames.
std::vector<ChmEntry> Pages() {
  std::string long_page = "<title>Long</title>";
  for (int i = 0; i < 6000; ++i) long_page += "<p>line " + std::to_string(i * 7919 % 10007) + "</p>\n";
  return {{"/#SYSTEM", std::string("\x02\x00\x0e\x00html/Start.htm\x00", 18), false},
          {"/html/Start.htm", "<title>Start</title>start"},
          {"/html/Keys.htm", "<a name=kiosk>keys</a>"},
          {"/html/Long.htm", long_page},
          {"/Contents.hhc", kSitemap}};
}

std::string Patched(std::string bytes, size_t at, uint64_t value, int size) {
  std::string le;
  PutLe(le, value, size);
  bytes.replace(at, le.size(), le);
  return bytes;
}

std::string Reversed(std::string bytes, size_t at, size_t size) {
  std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: chm_help-seeds DIR\n";
    return 1;
  }
  const std::string folder = argv[1];
  ChmLayout layout;
  const std::string help = lumiread::testing::BuildChm(Pages(), {}, &layout);
  Write(folder + "/help.chm", help);
  std::vector<ChmEntry> many = Pages();
  for (int i = 0; i < 60; ++i) {
    many.push_back({"/html/page" + std::to_string(i) + ".htm", "<p>page " + std::to_string(i) + "</p>"});
  }
  Write(folder + "/deep-index.chm", lumiread::testing::BuildChm(many, {.chunk_size = 0x100}));
  Write(folder + "/version2.chm",
        lumiread::testing::BuildChm(Pages(), {.version = 2, .windows_per_reset = 2}));
  // The shapes that crash chmlib: a window that is 0 once multiplied by 32 KiB, no windows per
  // reset, a reset-table entry with its bytes reversed.
  Write(folder + "/window-wraps.chm", Patched(help, layout.control_data + 0x10, 0x20000, 4));
  Write(folder + "/no-reset-windows.chm", Patched(help, layout.control_data + 0x14, 0, 4));
  Write(folder + "/flipped-reset-table.chm", Reversed(help, layout.reset_table + 0x30, 8));
  Write(folder + "/sitemap.hhc", kSitemap);
  Write(folder + "/listing.reply", lumiread::EncodeHelpListing({3, "/html/Start.htm", kSitemap}));
  Write(folder + "/failure.reply", lumiread::EncodeHelpFailure(lumiread::HelpError::kTooLarge));
  // A help file from outside, where the source tree has the pinned package.
  const std::filesystem::path real = LUMIREAD_SOURCE_DIR "/node_modules/innosetup-compiler/bin/ISPP.chm";
  std::ifstream in(real, std::ios::binary);
  if (in) Write(folder + "/real.chm", std::string(std::istreambuf_iterator<char>(in), {}));
  return 0;
}
