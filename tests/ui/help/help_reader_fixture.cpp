// A stand-in for the help reader, started the way the player starts the reader: it reports what
// it was given, or misbehaves inside the reader's confinement, so that the tests see what the
// player sees when a help file makes chmlib crash, hang or grow.
//
//   descriptors   the open descriptors below 1024 and the number of environment entries
//   crash, spin, linger, allocate, open, flood   under the confinement
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ui/help/help_sandbox.h"

extern char** environ;

namespace {

void Say(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

int Misbehave(std::string_view mode) {
  if (mode == "descriptors") {
    std::string out;
    for (int fd = 0; fd < 1024; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) out += std::to_string(fd) + " ";
    }
    int entries = 0;
    for (char** e = environ; *e != nullptr; ++e) ++entries;
    Say(out + "env " + std::to_string(entries));
    return 0;
  }
  if (!lumiread::LimitHelpReader() || !lumiread::ConfineHelpReader()) return 3;
  if (mode == "crash") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (mode == "spin" || mode == "linger") {
    // Lingering: the output closed, as if done, and the process going on.
    if (mode == "linger") ::close(STDOUT_FILENO);
    volatile unsigned turns = 0;
    for (;;) turns = turns + 1u;
  } else if (mode == "allocate") {
    constexpr size_t kSize = size_t{1} << 30;
    auto* block = static_cast<char*>(std::malloc(kSize));
    if (block == nullptr) return 4;
    std::memset(block, 1, kSize);
    Say("allocated");
    return 0;
  } else if (mode == "open") {
    if (::open("/etc/hostname", O_RDONLY) >= 0) Say("opened");
    return 0;
  } else if (mode == "flood") {
    const std::string block(1 << 16, 'x');
    for (int i = 0; i < 64; ++i) Say(block);
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) { ::_exit(Misbehave(argc == 2 ? argv[1] : "")); }
