// A reporter that keeps what the player would tell, for tests of the window's features.
#pragma once

#include <QString>
#include <vector>

#include "ui/report/reporter.h"

namespace lumiread::testing {

// Keeps every message in public vectors in arrival order instead of showing it, so a test can
// assert on what was told, noted, warned or logged. Tell drops its icon and parent widget.
class RecordingReporter : public Reporter {
 public:
  struct Message {
    QString caption;
    QString text;
  };

  void Tell(const QString& caption, const QString& text, QMessageBox::Icon = QMessageBox::Information,
            QWidget* = nullptr) override {
    told.push_back({caption, text});
  }
  void Note(const QString& text) override { notes.push_back(text); }
  void Warn(const QString& text) override { warnings.push_back(text); }
  void Log(const QString& text) override { logged.push_back(text); }
  // Returns the public flag, which stays false unless a test sets it, so callers take their
  // non-interactive path.
  bool Interactive() const override { return interactive; }

  std::vector<Message> told;
  std::vector<QString> notes;
  std::vector<QString> warnings;
  std::vector<QString> logged;
  bool interactive = false;
};

}  // namespace lumiread::testing
