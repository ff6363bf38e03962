/*
 * Runs the classroom side of the window. The constructor registers the class report command and
 * starts a ClassShipper worker from the stored settings and this run's source. Events from the
 * worker reach the GUI thread through queued calls, and Take turns them into status notes and log
 * warnings; away_ records that an outage was reported, so the recovery note comes only after one.
 * On acceptance, the settings dialog writes the settings, the ask-pupil flag, the pupil list and
 * the password file, then restarts shipping. The report window is made once and reused while it
 * lives.
 */
#include "ui/classroom/classroom_controller.h"

#include <QWidget>

#include "app/settings_store.h"
#include "classroom/pupils.h"
#include "ui/classroom/class_report_window.h"
#include "ui/classroom/class_settings_dialog.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/report/reporter.h"

namespace lumiread {

ClassroomController::ClassroomController(QWidget& window, ClassroomSource source, SettingsStore& user_config,
                                         std::function<void()> save_user_config, Reporter& reporter,
                                         CommandDispatcher& commands)
    : window_(window),
      source_(std::move(source)),
      user_config_(user_config),
      save_user_config_(std::move(save_user_config)),
      reporter_(reporter) {
  // OpenReport is reached only through this command, so the dispatcher's guard and the adults'
  // password gate apply before it runs.
  commands.On(CommandId::kClassReport, [this] { OpenReport(); });
  StartShipping();
}

// The worker is stopped before the members its listener reaches go.
ClassroomController::~ClassroomController() { shipper_.reset(); }

std::optional<ConnectionParameters> ClassroomController::Connection(const ClassSettings& settings) {
  // Any error code other than kNone warns, adds the note and returns nullopt, so neither shipping
  // nor the report starts. With kNone the parameters are built even when the password itself is
  // nullopt.
  ClassError error;
  const std::optional<std::string> password =
      ReadClassPassword(ClassPasswordPath(source_.data_folder), &error);
  if (error.code == ClassErrorCode::kNone) return ClassConnectionParameters(settings, password);
  reporter_.Warn(QStringLiteral("class server: %1").arg(QString::fromStdString(DescribeClassError(error))));
  reporter_.Note(tr("Файл пароля сервера класса могут читать другие: он не используется."));
  return std::nullopt;
}

void ClassroomController::StartShipping() {
  // Destroying the old worker first means two workers never ship at once. Clearing away_ means a
  // new worker's first kUpToDate gives no "available again" note.
  shipper_.reset();
  away_ = false;
  const ClassSettings settings = ReadClassSettings(user_config_);
  // Without shipping turned on or without a journal this run, shipper_ stays null and shipping()
  // reports false.
  if (!ClassShippingOn(settings) || source_.journal_path.empty()) return;
  std::optional<ConnectionParameters> connection = Connection(settings);
  if (!connection) return;
  ShipperSettings shipping;
  shipping.connection = std::move(*connection);
  shipping.place = {MachineName(settings), settings.class_name};
  // A single source: this run's journal, keyed by pupil, book digest and title.
  shipping.sources = {{source_.journal_path, source_.pupil, source_.book, source_.book_title}};
  // The worker tells on its own thread; the window hears it on its own.
  shipper_ = std::make_unique<ClassShipper>(std::move(shipping), [this](const ShipperEvent& event) {
    // The listener runs on the worker's thread, so Take is posted to this object's thread. The
    // lambda captures a copy of event, which outlives the callback.
    QMetaObject::invokeMethod(
        this, [this, event] { Take(event); }, Qt::QueuedConnection);
  });
}

void ClassroomController::Take(const ShipperEvent& event) {
  const QString detail = QString::fromStdString(DescribeClassError(event.error));
  switch (event.kind) {
    // The note is given only after kUnreachable or kProblem set away_. For example, unreachable,
    // then up to date, gives the "available again" note once.
    case ShipperEvent::Kind::kUpToDate:
      if (away_) reporter_.Note(tr("Сервер класса снова доступен: ответы отправлены."));
      away_ = false;
      break;
    case ShipperEvent::Kind::kUnreachable:
      away_ = true;
      reporter_.Note(tr("Сервер класса недоступен: ответы сохраняются здесь и будут отправлены позже."));
      reporter_.Warn(QStringLiteral("class server: %1").arg(detail));
      break;
    case ShipperEvent::Kind::kProblem:
      away_ = true;
      reporter_.Note(tr("Сервер класса не принимает ответы: они сохраняются здесь."));
      reporter_.Warn(QStringLiteral("class server: %1").arg(detail));
      break;
    // Conflicts leave away_ as it was and give only a warning with the count of records and the
    // journal.
    case ShipperEvent::Kind::kConflicts:
      reporter_.Warn(
          QStringLiteral("class server: it holds %1 records of %2 with other content under the same "
                         "keys; they are left as they are")
              .arg(event.conflicting.size())
              .arg(QString::fromStdString(event.journal)));
      break;
  }
  // Emitted for every kind, after the reporting above.
  emit ShipperTold(static_cast<int>(event.kind));
}

void ClassroomController::OpenSettings(QWidget* owner) {
  const std::string password_path = ClassPasswordPath(source_.data_folder);
  ClassError error;
  // A file refused as unsafe still counts as present, so the dialog's empty field means
  // "unchanged" rather than "no password".
  const bool has_password =
      ReadClassPassword(password_path, &error).has_value() || error.code == ClassErrorCode::kUnsafePassword;
  auto* dialog =
      new ClassSettingsDialog(ReadClassSettings(user_config_), has_password, AdultsAskForPupil(user_config_),
                              ReadPupils(user_config_), owner != nullptr ? owner : &window_);
  // open() does not block. The dialog deletes itself when closed, and the accepted handler below
  // runs before that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // All three settings go into user_config_ and are saved once. The password file is touched only
  // when password() holds a value. Shipping then restarts with the new settings.
  connect(dialog, &QDialog::accepted, this, [this, dialog, password_path] {
    StoreClassSettings(dialog->settings(), user_config_);
    SetAdultsAskForPupil(user_config_, dialog->ask_pupil());
    StorePupils(user_config_, dialog->pupils());
    save_user_config_();
    if (const std::optional<std::string> password = dialog->password()) {
      ClassError error;
      if (!WriteClassPassword(password_path, *password, &error))
        reporter_.Tell(tr("Класс"), tr("Пароль сервера класса не сохранён."), QMessageBox::Warning, dialog);
    }
    StartShipping();
  });
  dialog->open();
}

void ClassroomController::OpenReport() {
  // The QPointer becomes null once the window deletes itself on close. A live window is therefore
  // refreshed and raised instead of a second one being made.
  if (report_window_ != nullptr) {
    report_window_->Refresh();
    report_window_->raise();
    report_window_->activateWindow();
    return;
  }
  const ClassSettings settings = ReadClassSettings(user_config_);
  if (!ClassShippingOn(settings)) {
    reporter_.Tell(tr("Отчёт класса"),
                   tr("Сервер класса не задан: его задают в настройках для взрослых, «Класс»."));
    return;
  }
  std::optional<ConnectionParameters> connection = Connection(settings);
  if (!connection) return;
  // Parented to window_, independent of any settings dialog.
  report_window_ = new ClassReportWindow(std::move(*connection), settings.class_name, source_.book, &window_);
  report_window_->setAttribute(Qt::WA_DeleteOnClose);
  report_window_->show();
}

}  // namespace lumiread
