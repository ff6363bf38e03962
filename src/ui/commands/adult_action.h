// What an adult may do and a child may not once an adults' password is set: the commands that
// wait for it name it, and the kiosk decides when it is asked (NeedsAdultPassword).
#pragma once

namespace lumiread {

enum class AdultAction {
  kSettings,    // the adults' settings dialog
  kShutDown,    // the shut-down command; the settings dialog's button is behind the dialog
  kExit,        // closing the window in turn-off mode
  kRevealMenu,  // showing a hidden menu (hiding it again is free)
  kDisk,        // a dialog that reaches the disk: loading or saving marks, printing (to a file too),
                // choosing music
  kRestart,     // the restart as the administrator, which ends this run
  kStatistics,  // the parents' report of the answers
  // The class's answers, as the teacher's report shows them.
  kClassReport,
};

}  // namespace lumiread
