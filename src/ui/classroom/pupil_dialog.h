// "Кто занимается?": the pupils of a shared account, one to choose before the book opens; a new
// name is added only after the adults' password (when one is set). And the choice the player
// makes with it: the pupil studying and the folder of their answers, marks and places.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "parental/adult_password.h"
#include "ui/kiosk/kiosk_rules.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumiread {

class Reporter;
class SettingsStore;

class PupilDialog : public QDialog {
  Q_OBJECT

 public:
  // OK is enabled while a name is chosen.
  PupilDialog(std::vector<std::string> pupils, const AdultPassword& password, QWidget* parent = nullptr);

  // The name chosen, or empty.
  std::string chosen() const;
  // The names, with those added here at the end.
  const std::vector<std::string>& pupils() const { return pupils_; }

  QListWidget* list() const { return list_; }
  QLineEdit* new_name() const { return new_name_; }
  QPushButton* add_button() const { return add_; }

 signals:
  // A name was added (the adults' password was given, or none is set).
  void PupilAdded(const QString& name);

 private:
  // Whether the name typed is a pupil's name the list does not have yet.
  bool NewNameFits() const;
  // Asks the adults' password when one is set, then adds the name typed.
  void OnAdd();
  void AddTypedName();

  std::vector<std::string> pupils_;
  const AdultPassword& password_;
  PasswordAttempts attempts_;
  QListWidget* list_;
  QLineEdit* new_name_;
  QPushButton* add_;
  QPushButton* ok_ = nullptr;
};

struct PupilChoice {
  std::string name;    // as the class database keys the answers
  std::string folder;  // of the book's answer history, marks and state, ending in '/'
};

// The account's own pupil (its login, the data folder itself) unless the book or the adults ask
// who is studying (AsksForPupil) and someone is there to answer: then "Кто занимается?" is asked
// at once (names added there are saved with save_config) and the chosen pupil's folder is made.
// Closing the question, or a folder that cannot be made (said through reporter), leaves the
// account's own pupil.
PupilChoice ChoosePupil(const std::string& data_folder, const SettingsStore& book_info, SettingsStore& config,
                        const std::function<void()>& save_config, Reporter& reporter);

}  // namespace lumiread
