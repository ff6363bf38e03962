// The system power switch against a login manager of the test's own on a private bus, and
// with programs of the test's own in place of "systemctl": the real ones are never asked.
#include "ui/kiosk/system_power_switch.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include "support/temp_folder.h"

namespace lumiread {
namespace {

// Milliseconds allowed for the private daemon to start and then to print its address.
constexpr int kStartMs = 10000;

// Answers PowerOff as the login manager does, or refuses it.
class FakeLoginManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  // When set, PowerOff answers with an AccessDenied error instead of an empty reply.
  bool refuse = false;
  int calls = 0;
  // This starts true so that a test can see PowerOff set it to false.
  bool interactive = true;

 public slots:
  void PowerOff(bool asks) {
    ++calls;
    interactive = asks;
    // The message becomes the answer's detail, as LoginManagerRefusalIsFinal checks.
    if (refuse) sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not allowed here"));
  }
};

class SystemPowerSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test is skipped, not failed, on machines without the daemon, and the session bus is
    // never used.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
      GTEST_SKIP() << "no dbus-daemon for a private bus";
    }
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon_.waitForStarted(kStartMs));
    // The address is the first line the daemon prints, so the test waits for output before reading
    // it.
    ASSERT_TRUE(daemon_.waitForReadyRead(kStartMs));
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    // The connection is named so that TearDown can drop it by the same name.
    bus_.emplace(QDBusConnection::connectToBus(address, QStringLiteral("lumiread-power-test")));
    ASSERT_TRUE(bus_->isConnected()) << bus_->lastError().message().toStdString();
  }
  void TearDown() override {
    if (bus_) {
      // The last object holding the connection is released before the named connection is dropped.
      bus_.reset();
      QDBusConnection::disconnectFromBus(QStringLiteral("lumiread-power-test"));
    }
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.kill();
      daemon_.waitForFinished();
    }
  }

  // The login manager's name and object on the private bus.
  void Serve() {
    // Serve is called only by the tests that want the login manager present;
    // WithoutLoginManagerTheCommandRuns leaves the name unowned.
    ASSERT_TRUE(bus_->registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(bus_->registerObject(QStringLiteral("/org/freedesktop/login1"), &login_manager_,
                                     QDBusConnection::ExportAllSlots));
  }

  QProcess daemon_;
  // This stays empty until SetUp connects, so TearDown can tell whether there is a connection to
  // drop.
  std::optional<QDBusConnection> bus_;
  FakeLoginManager login_manager_;
};

TEST_F(SystemPowerSwitchTest, LoginManagerAcceptsWithoutAskingAnyone) {
  Serve();
  // The command "false" would fail, but it is never reached because the login manager accepts.
  SystemPowerSwitch power(*bus_, QStringLiteral("false"));
  const PowerOffAnswer answer = power.AskLoginManager();
  EXPECT_EQ(answer.result, PowerOffResult::kRequested) << answer.detail;
  EXPECT_EQ(login_manager_.calls, 1);
  // The request is sent non-interactive, so no password prompt is raised.
  EXPECT_FALSE(login_manager_.interactive);
}

TEST_F(SystemPowerSwitchTest, LoginManagerRefusalIsFinal) {
  Serve();
  login_manager_.refuse = true;
  // The command "true" would succeed; the answer is still a refusal, which shows that the command
  // did not run.
  SystemPowerSwitch power(*bus_, QStringLiteral("true"));
  const PowerOffAnswer answer = PowerOffComputer(power);
  EXPECT_EQ(answer.result, PowerOffResult::kRefused);
  EXPECT_EQ(answer.detail, "Not allowed here");
}

TEST_F(SystemPowerSwitchTest, WithoutLoginManagerTheCommandRuns) {
  // Nobody owns the login manager's name on this bus.
  SystemPowerSwitch accepted(*bus_, QStringLiteral("true"));
  EXPECT_EQ(accepted.AskLoginManager().result, PowerOffResult::kUnreachable);
  EXPECT_EQ(PowerOffComputer(accepted).result, PowerOffResult::kRequested);

  SystemPowerSwitch refused(*bus_, QStringLiteral("false"));
  EXPECT_EQ(PowerOffComputer(refused).result, PowerOffResult::kRefused);

  testing::TempFolder folder("lumiread-power");
  // A command path that does not exist gives unreachable, not refused.
  SystemPowerSwitch missing(*bus_, QString::fromStdString(folder / "no-such-program"));
  EXPECT_EQ(PowerOffComputer(missing).result, PowerOffResult::kUnreachable);
}

}  // namespace
}  // namespace lumiread

#include "system_power_switch_test.moc"
