// How the player tells the reader and the log: one way for every feature. A message for the
// reader is a box that does not block the window (a modal one before the window exists, a line
// on standard error in a run nobody watches); a passing note goes to the status bar; a problem
// the reader need not act on is a line on standard error; what only a curious adult wants
// (--verbose) is logged. Shown text is Qt's, translated with tr() by the caller.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

namespace lumiread {

// Where messages for the reader go.
enum class MessageOutput {
  kBoxes,   // message boxes
  kStderr,  // headless runs: standard error, so nothing waits for a click
};

class Reporter {
 public:
  virtual ~Reporter() = default;
  // A message for the reader: a box owned by owner (the window when null) that does not block
  // the window, or before the window exists one that waits for its answer.
  virtual void Tell(const QString& caption, const QString& text,
                    QMessageBox::Icon icon = QMessageBox::Information, QWidget* owner = nullptr) = 0;
  // A passing note, such as a mark command's confirmation.
  virtual void Note(const QString& text) = 0;
  // A problem the reader need not act on: the log always has it.
  virtual void Warn(const QString& text) = 0;
  // A detail for --verbose runs only.
  virtual void Log(const QString& text) = 0;
  // Whether someone is there to answer a question (false in a headless run).
  virtual bool Interactive() const = 0;
};

// The player's reporter: boxes over the main window once it is there (SetWindow), modal boxes
// before it (start-up, when no event loop runs yet), standard error in headless runs.
class WindowReporter : public Reporter {
 public:
  WindowReporter(MessageOutput output, bool verbose) : output_(output), verbose_(verbose) {}

  void SetWindow(QMainWindow* window) { window_ = window; }

  void Tell(const QString& caption, const QString& text, QMessageBox::Icon icon = QMessageBox::Information,
            QWidget* owner = nullptr) override;
  void Note(const QString& text) override;
  void Warn(const QString& text) override;
  void Log(const QString& text) override;
  bool Interactive() const override { return output_ == MessageOutput::kBoxes; }

 private:
  MessageOutput output_;
  bool verbose_;
  QPointer<QMainWindow> window_;
};

}  // namespace lumiread
