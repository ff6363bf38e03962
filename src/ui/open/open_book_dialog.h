// The start dialog of a run that found no book: the books opened lately and "Открыть книгу...",
// which asks for a book file. What is listed and which files count as books is the model's
// (ui/open/recent_books.h).
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "ui/open/recent_books.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace lumiread {

// Asks the reader for a book to open, offering the recent books of the file at
// recent_books_path: its path, or nullopt when they gave up. The player asks again when the
// book it was given does not open.
using BookChooser = std::function<std::optional<std::string>(const std::string& recent_books_path)>;

class OpenBookDialog : public QDialog {
  Q_OBJECT

 public:
  // Lists the books of recent whose files are still there, newest first.
  explicit OpenBookDialog(RecentBooks recent, QWidget* parent = nullptr);

  // The book chosen; empty unless the dialog ended Accepted.
  const std::string& chosen() const { return chosen_; }

  QListWidget* recent_list() const { return recent_list_; }
  QPushButton* open_button() const { return open_; }
  QPushButton* browse_button() const { return browse_; }

 signals:
  // A recent book was opened (the button, Enter, a double click) or a file picked: the
  // dialog is about to end Accepted.
  void BookChosen(const QString& path);

 private:
  void OnOpenRecent();
  void OnBrowse();
  void Choose(const QString& path);

  QListWidget* recent_list_ = nullptr;
  QLabel* no_recent_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* browse_ = nullptr;
  std::string chosen_;
  std::string browse_folder_;  // where the file dialog starts: the newest book's folder
};

// The chooser of an interactive start: the dialog over the recent books in the user's file.
std::optional<std::string> ChooseBookToOpen(const std::string& recent_books_path);

}  // namespace lumiread
