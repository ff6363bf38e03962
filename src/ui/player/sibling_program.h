// Programs that ship beside the player: the installer and the elevated restarter.
#pragma once

#include <string>
#include <vector>

namespace lumiread {

// Starts folder + "/" + name with the arguments and returns at once; false when it could
// not be started. The program is never looked up on PATH.
bool StartProgramBeside(const std::string& folder, const std::string& name,
                        const std::vector<std::string>& arguments);

// The argument tail handed to the elevated restarter: every " /admin" loses the letter a
// to an underscore, so that the elevated copy does not restart itself again.
std::u16string NeutraliseAdminOption(std::u16string tail);

// The tail split at blanks; a double-quoted part keeps its blanks (the quotes go).
std::vector<std::string> SplitArgumentTail(std::u16string_view tail);

}  // namespace lumiread
