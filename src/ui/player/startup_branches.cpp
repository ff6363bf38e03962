#include "ui/model/startup_branches.h"

namespace lumiread {

StartupBranch DecideStartupBranch(const StartupFacts& facts) {
  if (facts.install) return StartupBranch::kExplainInstall;
  if (!facts.admin || facts.administrator) return StartupBranch::kPlayBook;
  return facts.pkexec_found ? StartupBranch::kRestartElevated : StartupBranch::kExplainNoElevation;
}

DisplayChoice DecideDisplay(const DisplayFacts& facts) {
  if (facts.display || facts.platform_named) return DisplayChoice::kAsConfigured;
  return facts.screenshot ? DisplayChoice::kOffscreen : DisplayChoice::kNoDisplay;
}

std::vector<std::string> ElevatedRestartArguments(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::string& display, const std::string& xauthority) {
  std::vector<std::string> out = {"env", "DISPLAY=" + display, "XAUTHORITY=" + xauthority, program};
  out.insert(out.end(), arguments.begin(), arguments.end());
  return out;
}

}  // namespace lumiread
