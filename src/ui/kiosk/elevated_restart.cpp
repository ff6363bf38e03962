/*
 * Finds pkexec on the path and starts the given program through it. The new process gets this
 * run's arguments followed by extra, with DISPLAY and XAUTHORITY handed to
 * ElevatedRestartArguments.
 */
#include "ui/kiosk/elevated_restart.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>

#include "platform/open_file.h"
#include "ui/kiosk/kiosk_rules.h"

namespace lumiread {

QString FindPkexec() { return QStandardPaths::findExecutable(QStringLiteral("pkexec")); }

bool StartElevatedCopy(const QString& pkexec, const std::string& program,
                       const std::vector<std::string>& extra) {
  std::vector<std::string> arguments;
  const QStringList own = QCoreApplication::arguments();
  // Argument 0 is skipped because the program to start comes from program instead.
  for (qsizetype i = 1; i < own.size(); ++i) arguments.push_back(own[i].toStdString());
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return StartProgram(
      pkexec.toStdString(),
      ElevatedRestartArguments(program, arguments, qEnvironmentVariable("DISPLAY").toStdString(),
                               qEnvironmentVariable("XAUTHORITY").toStdString()));
}

}  // namespace lumiread
