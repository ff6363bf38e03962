/*
 * Turns start-up facts into a branch and a display choice, with no side effects.
 */
#include "ui/player/startup_branches.h"

namespace lumiread {

StartupBranch DecideStartupBranch(const StartupFacts& facts) {
  if (facts.install) return StartupBranch::kExplainInstall;
  if (!facts.admin || facts.administrator) return StartupBranch::kPlayBook;
  // For example, "/admin" from a non-administrator without pkexec gives kExplainNoElevation.
  return facts.pkexec_found ? StartupBranch::kRestartElevated : StartupBranch::kExplainNoElevation;
}

DisplayChoice DecideDisplay(const DisplayFacts& facts) {
  if (facts.display || facts.platform_named) return DisplayChoice::kAsConfigured;
  // A --screenshot run without any display gives kOffscreen.
  return facts.screenshot ? DisplayChoice::kOffscreen : DisplayChoice::kNoDisplay;
}

}  // namespace lumiread
