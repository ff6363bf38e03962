// lumiread-swf DESCRIPTION OUT.swf: builds a movie from its readable description
// (swf_description.h). Exit status 1 and a message on standard error when it cannot.
#include <cstdio>
#include <string>
#include <string_view>

#include "folders/whole_file.h"
#include "platform/atomic_file.h"
#include "swf-writer/swf_description.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lumiread-swf DESCRIPTION OUT.swf\n");
    return 2;
  }
  const lumiread::FileBuffer text = lumiread::ReadWholeFile(argv[1]);
  if (!text.valid()) {
    std::fprintf(stderr, "lumiread-swf: cannot read %s\n", argv[1]);
    return 1;
  }
  const lumiread::SwfDescriptionResult result = lumiread::BuildSwfFromDescription(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!result.ok) {
    std::fprintf(stderr, "%s: %s\n", argv[1], result.message.c_str());
    return 1;
  }
  if (!lumiread::WriteFileAtomically(argv[2], result.movie.data(), result.movie.size())) {
    std::fprintf(stderr, "lumiread-swf: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
