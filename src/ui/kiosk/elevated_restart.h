// Starting the player again as the administrator, through pkexec: for the "/admin" option at
// start-up and for the restart command, built in this one place.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace lumiread {

// pkexec's path; empty when the system has none.
QString FindPkexec();

// Starts program through pkexec with this run's own arguments and extra after them, the
// display passed on. False when pkexec could not be started.
bool StartElevatedCopy(const QString& pkexec, const std::string& program,
                       const std::vector<std::string>& extra = {});

}  // namespace lumiread
