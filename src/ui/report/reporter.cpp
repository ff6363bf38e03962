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
  // What a box says may come from a book, a file or an address: never read as rich text.
  if (window_ == nullptr) {
    // Start-up: no window and no event loop of its own yet, so the box waits for its answer.
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return;
  }
  // Not modal: the page and its timers keep running while the box is open.
  auto* box =
      new QMessageBox(icon, caption, text, QMessageBox::Ok, owner != nullptr ? owner : window_.data());
  box->setTextFormat(Qt::PlainText);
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
