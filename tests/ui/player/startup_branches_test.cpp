/*
 * Checks, row by row, the two decisions made at player start: which branch to take from the
 * install, admin, administrator and pkexec facts, and how to open the display from the screenshot,
 * display and platform-name facts. Facts a row leaves out keep their defaults.
 */
#include "ui/player/startup_branches.h"

#include <gtest/gtest.h>

namespace lumiread {
namespace {

// Install wins even with admin and pkexec set. Admin alone restarts elevated if pkexec is found,
// and otherwise explains why it can't. Admin when already administrator just plays the book.
TEST(StartupBranchesTest, InstallWinsAndAdminNeedsPkexec) {
  struct Case {
    StartupFacts facts;
    StartupBranch branch;
  } cases[] = {
      {{}, StartupBranch::kPlayBook},
      {{.install = true}, StartupBranch::kExplainInstall},
      {{.install = true, .admin = true, .pkexec_found = true}, StartupBranch::kExplainInstall},
      {{.admin = true, .pkexec_found = true}, StartupBranch::kRestartElevated},
      {{.admin = true}, StartupBranch::kExplainNoElevation},
      {{.admin = true, .administrator = true, .pkexec_found = true}, StartupBranch::kPlayBook},
      {{.admin = true, .administrator = true}, StartupBranch::kPlayBook},
  };
  for (const Case& c : cases) {
    // A failing row prints its facts as digits after the message, so install and admin set reads
    // 1100.
    EXPECT_EQ(DecideStartupBranch(c.facts), c.branch)
        << c.facts.install << c.facts.admin << c.facts.administrator << c.facts.pkexec_found;
  }
}

// A display or a named platform keeps the configured choice, with or without a screenshot. A
// screenshot alone goes offscreen.
TEST(StartupBranchesTest, APictureNeedsNoDisplayAndAWindowDoes) {
  struct Case {
    DisplayFacts facts;
    DisplayChoice choice;
  } cases[] = {
      {{.display = true}, DisplayChoice::kAsConfigured},
      {{.screenshot = true, .display = true}, DisplayChoice::kAsConfigured},
      {{.platform_named = true}, DisplayChoice::kAsConfigured},
      {{.screenshot = true, .platform_named = true}, DisplayChoice::kAsConfigured},
      {{.screenshot = true}, DisplayChoice::kOffscreen},
      {{}, DisplayChoice::kNoDisplay},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideDisplay(c.facts), c.choice)
        << c.facts.screenshot << c.facts.display << c.facts.platform_named;
  }
}

}  // namespace
}  // namespace lumiread
