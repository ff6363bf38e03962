// The classroom in the window: the shipping worker for this run's answer history (a thread of
// its own, started from the "Класс" settings and started again when they change), what it
// tells turned into status-bar notes and log lines, the "Класс" settings dialog, and the
// "Отчёт класса" window behind the adults' password.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "classroom/class_settings.h"
#include "classroom/class_shipper.h"

class QWidget;

namespace lumiread {

class ClassReportWindow;
class CommandDispatcher;
class Reporter;
class SettingsStore;

// What this run ships.
struct ClassroomSource {
  std::string data_folder;   // the account's, where the class password file is
  std::string journal_path;  // the pupil's answer history of the book; empty: none this run
  std::string pupil;
  std::string book;  // the archive's digest
  std::string book_title;
};

class ClassroomController : public QObject {
  Q_OBJECT

 public:
  // Dialogs and windows are owned by window; registers "Отчёт класса" and starts shipping when
  // a class database is set.
  ClassroomController(QWidget& window, ClassroomSource source, SettingsStore& user_config,
                      std::function<void()> save_user_config, Reporter& reporter,
                      CommandDispatcher& commands);
  ~ClassroomController() override;

  // The "Класс" dialog, owned by owner (the adults' settings dialog); what it is given is kept
  // and shipping starts again with it.
  void OpenSettings(QWidget* owner);

  bool shipping() const { return shipper_ != nullptr; }

 signals:
  // The worker told something, and it was said where it belongs.
  void ShipperTold(int kind);

 private:
  // Stops the worker and starts a new one from the settings, when they name a database.
  void StartShipping();
  void Take(const ShipperEvent& event);
  void OpenReport();
  // The settings' connection with the password of the file; nullopt when the file is unsafe.
  std::optional<ConnectionParameters> Connection(const ClassSettings& settings);

  QWidget& window_;
  ClassroomSource source_;
  SettingsStore& user_config_;
  std::function<void()> save_user_config_;
  Reporter& reporter_;
  bool away_ = false;  // the note that the server cannot be reached was given
  std::unique_ptr<ClassShipper> shipper_;
  QPointer<ClassReportWindow> report_window_;
};

}  // namespace lumiread
