#include "ui/player/sibling_program.h"

#include <spawn.h>
#include <unistd.h>

#include "text/text_codec.h"

extern char** environ;

namespace lumiread {

bool StartProgramBeside(const std::string& folder, const std::string& name,
                        const std::vector<std::string>& arguments) {
  const std::string program = folder + "/" + name;
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: only the file in the program's folder may run.
  return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

bool IsAdministrator() { return ::geteuid() == 0; }

std::u16string NeutraliseAdminOption(std::u16string tail) {
  constexpr std::u16string_view kOption = u" /admin";
  for (size_t at = tail.find(kOption); at != std::u16string::npos; at = tail.find(kOption))
    tail[at + 2] = u'_';
  return tail;
}

std::vector<std::string> SplitArgumentTail(std::u16string_view tail) {
  std::vector<std::string> arguments;
  std::u16string current;
  bool quoted = false;
  bool any = false;
  for (const char16_t c : tail) {
    if (c == u'"') {
      quoted = !quoted;
      any = true;
    } else if (c == u' ' && !quoted) {
      if (any) arguments.push_back(Utf16ToUtf8(current));
      current.clear();
      any = false;
    } else {
      current.push_back(c);
      any = true;
    }
  }
  if (any) arguments.push_back(Utf16ToUtf8(current));
  return arguments;
}

}  // namespace lumiread
