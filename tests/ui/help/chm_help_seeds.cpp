// Writes the seed corpus of the chm_help fuzz target into the folder given: a small help file
// with pages and a table of contents, and the table's sitemap text on its own.
#include <fstream>
#include <iostream>
#include <string>

#include "chm_writer.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: chm_help-seeds DIR\n";
    return 1;
  }
  const std::string folder = argv[1];
  Write(folder + "/help.chm", lumiread::testing::BuildChm({{"/", ""},
                                                           {"/html/Start.htm", "<title>Start</title>start"},
                                                           {"/html/Keys.htm", "<a name=kiosk>keys</a>"},
                                                           {"/Contents.hhc", kSitemap}}));
  Write(folder + "/sitemap.hhc", kSitemap);
  return 0;
}
