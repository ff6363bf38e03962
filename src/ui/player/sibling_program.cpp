/*
 * Starts companion programs from the player's folder and prepares the argument tail that the
 * elevated restarter passes on.
 */
#include "ui/player/sibling_program.h"

#include "platform/open_file.h"
#include "text/text_codec.h"

namespace lumiread {

bool StartProgramBeside(const std::string& folder, const std::string& name,
                        const std::vector<std::string>& arguments) {
  // A name with '/' in the path: only the file in the program's folder may run.
  return StartProgram(folder + "/" + name, arguments);
}

std::u16string NeutraliseAdminOption(std::u16string tail) {
  constexpr std::u16string_view kOption = u" /admin";
  // Replacing the a, two places past the match, breaks the match, so the loop ends: "book /admin"
  // becomes "book /_dmin".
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
    // Quotes only toggle quoting and are dropped, yet they still mark an argument, so a "b c" ""
    // splits into "a", "b c" and an empty one.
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
