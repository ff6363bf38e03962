#include "ui/report/reporter.h"

#include <QMainWindow>
#include <QStatusBar>
#include <cstdio>

namespace lumiread {
namespace {

// How long a passing note stays in the status bar.
constexpr int kNoteMs = 4000;

void WriteLine(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

void WindowReporter::Tell(const QString& caption, const QString& text, QMessageBox::Icon icon,
                          QWidget* owner) {
  if (output_ == MessageOutput::kStderr) return WriteLine(caption + QStringLiteral(": ") + text);
  if (window_ == nullptr) {
    // Start-up: no window and no event loop of its own yet, so the box waits for its answer.
    QMessageBox(icon, caption, text, QMessageBox::Ok, owner).exec();
    return;
  }
  // Not modal: the page and its timers keep running while the box is open.
  auto* box =
      new QMessageBox(icon, caption, text, QMessageBox::Ok, owner != nullptr ? owner : window_.data());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void WindowReporter::Note(const QString& text) {
  if (window_ != nullptr) window_->statusBar()->showMessage(text, kNoteMs);
}

void WindowReporter::Warn(const QString& text) { WriteLine(QStringLiteral("lumiread: ") + text); }

void WindowReporter::Log(const QString& text) {
  if (verbose_) Warn(text);
}

}  // namespace lumiread
