// lumiread-book say: a page read aloud without a window: its text as the reader sees it, the
// sentences and words with where their sound begins, and the sound as a WAV file.
#pragma once

#include <string>

namespace lumiread {

// The say command's arguments, as the tool's command line reads them.
struct SayOptions {
  std::string book;
  std::string key_hex;
  std::string title_path;
  std::string wav;  // empty: the sound is made and thrown away
  bool json = false;
};

// Prints what is spoken and returns the exit status: 0 done (also for a page without text), 1
// wrong usage, the archive tools' codes when the book does not mount (2 not a book archive, 5 no
// such file...), 5 also for no contents file or no such entry, 4 / 7 / 8 the page could not be
// built (damaged, out of memory, too large), 10 no speech (the synthesizer's data or the book
// language's voice is not installed), 11 the WAV file cannot be written. Offsets and lengths
// count UTF-16 units of the text; samples count sample frames of the sound from its start.
int RunSay(const SayOptions& options);

}  // namespace lumiread
