// Writes the seed corpus of the settings_parse fuzz target into the folder given:
// small settings files as UTF-16LE, and command lines.
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "text/text_codec.h"

// Takes exactly one argument, the folder that receives one file per seed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: settings_parse-seeds DIR\n";
    return 1;
  }
  // The seeds cover a byte-order mark, comments, trimming, LF-only lines, multiline values,
  // integer and boolean edge cases, and a quoted command line.
  const std::pair<const char*, std::u16string> seeds[] = {
      {"info", u"\uFEFFcaption=Книга\r\ndisktitle=Lumiread\r\ncontent=true\r\ncontent-font-size=12\r\n"},
      {"comments", u"; comment\r\n ;not a comment=1\r\n\r\nkey = value \r\na=b=c\r\n   \r\nx=\r\n"},
      {"lf-only", u"a=1\nb=2\nmulti=one|two|three\n"},
      {"numbers", u"n1=12abc\r\nn2=-2147483649\r\nn3= +7\r\nb1=FALSE\r\nb2=!!!true\r\n"},
      {"command", u"\"/opt/my books/player\" /start=Глава 2 /delay=25 -monitor 3 -monitor2 /nomenu"},
  };
  for (const auto& [name, text] : seeds) {
    std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << lumiread::EncodeUtf16Le(text);
  }
  // Words are separated by NUL, as in a process argument block. Subtracting 1 from sizeof drops
  // the terminator the literal adds, so the file does not end in a NUL.
  static const char kArguments[] = "player\0--book\0/home/x/menu/book.vfs\0/nosplash\0--goto\0/Intro";
  std::ofstream(std::string(argv[1]) + "/arguments", std::ios::binary)
      .write(kArguments, sizeof kArguments - 1);
  // Single-byte text written raw, without UTF-16 encoding, to feed the narrow-text path.
  std::ofstream(std::string(argv[1]) + "/cp1251", std::ios::binary)
      << "\xCF\xF0\xE8\xE2\xE5\xF2 \x96 \x85 \xA8\x98";
  return 0;
}
