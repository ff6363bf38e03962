/*
 * Implements PowerSwitch with a blocking login1 PowerOff call on the system bus and a child
 * process run with "poweroff". Each outcome is mapped to requested, refused or unreachable, so
 * PowerOffComputer can decide whether to fall back to the command.
 */
#include "ui/kiosk/system_power_switch.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QProcess>

namespace lumiread {
namespace {

// The login manager answers at once when it may not ask anyone; a call that hangs means
// it is not working.
constexpr int kLoginManagerTimeoutMs = 10000;
constexpr int kCommandTimeoutMs = 30000;

}  // namespace

PowerOffAnswer SystemPowerSwitch::AskLoginManager() {
  // The default constructor leaves the bus empty; it is connected on the first request.
  if (!bus_) bus_ = QDBusConnection::systemBus();
  QDBusConnection& bus = *bus_;
  if (!bus.isConnected()) return {PowerOffResult::kUnreachable, bus.lastError().message().toStdString()};
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
  call << false;  // not interactive
  const QDBusMessage reply = bus.call(call, QDBus::Block, kLoginManagerTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return {PowerOffResult::kRequested, {}};
  // A timeout or missing service maps to kUnreachable, which lets the command be tried.
  return {LoginManagerErrorResult(reply.errorName().toStdString()), reply.errorMessage().toStdString()};
}

PowerOffAnswer SystemPowerSwitch::RunPowerOffCommand() {
  QProcess process;
  process.start(program_, {QStringLiteral("poweroff")});
  if (!process.waitForStarted()) return {PowerOffResult::kUnreachable, process.errorString().toStdString()};
  if (!process.waitForFinished(kCommandTimeoutMs)) {
    // A hung command is killed and reaped before reporting unreachable.
    process.kill();
    process.waitForFinished();
    return {PowerOffResult::kUnreachable, program_.toStdString() + " poweroff did not finish"};
  }
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
    return {PowerOffResult::kRequested, {}};
  }
  // A non-zero exit or a crash is a refusal, with the command's stderr as its reason.
  return {PowerOffResult::kRefused,
          QString::fromLocal8Bit(process.readAllStandardError()).trimmed().toStdString()};
}

}  // namespace lumiread
