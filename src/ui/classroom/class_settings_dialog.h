// "Класс": where the class server is (host, port, database, user, password), the class and
// machine names the answers are shipped under, whether the player asks who is studying, and
// the pupils of this account. Opened from the adults' settings, so it asks for no password of
// its own. The dialog only gathers; the controller stores what it was given.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "classroom/class_settings.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace lumiread {

class ClassSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // has_password: a password file exists (the field then stays empty and means "unchanged").
  ClassSettingsDialog(const ClassSettings& settings, bool has_password, bool ask_pupil,
                      const std::vector<std::string>& pupils, QWidget* parent = nullptr);

  ClassSettings settings() const;
  // nullopt: keep the password as it is; empty: remove it.
  std::optional<std::string> password() const;
  bool ask_pupil() const;
  std::vector<std::string> pupils() const;

  QLineEdit* host() const { return host_; }
  QSpinBox* port() const { return port_; }
  QLineEdit* database() const { return database_; }
  QLineEdit* user() const { return user_; }
  QLineEdit* password_field() const { return password_; }
  QCheckBox* forget_password() const { return forget_password_; }
  QLineEdit* class_name() const { return class_name_; }
  QLineEdit* machine() const { return machine_; }
  QCheckBox* ask() const { return ask_; }
  QLineEdit* new_pupil() const { return new_pupil_; }
  QPushButton* add_pupil() const { return add_pupil_; }
  QListWidget* pupil_list() const { return pupil_list_; }

 private:
  bool has_password_;
  QLineEdit* host_;
  QSpinBox* port_;
  QLineEdit* database_;
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* forget_password_;
  QLineEdit* class_name_;
  QLineEdit* machine_;
  QCheckBox* ask_;
  QListWidget* pupil_list_;
  QLineEdit* new_pupil_;
  QPushButton* add_pupil_;
  QPushButton* remove_pupil_;
};

}  // namespace lumiread
