// The reader's marks in the window: the mark commands of the Book popup and their keys, the
// "Пометки" tab's choices, the note, summary and notes dialogs, and saving and loading marks
// files. The marks themselves are the open book's (BookSession); every change is saved at once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>

#include "marks/mark_items.h"

class QWidget;

namespace lumiread {

class BookSession;
class CommandDispatcher;
class MarksTree;
class Reporter;
class SummaryDialog;
struct ContentNode;

// What the marks need of the page shown; the page controller gives it, tests fake it.
class MarkedPageView {
 public:
  virtual ~MarkedPageView() = default;
  // The text the reader selected on the page shown; empty when none, or on a movie page.
  virtual std::u16string SelectedText() const = 0;
  // Opens the entry's page as a tree click does and highlights text on it once it shows.
  virtual void OpenEntryHighlighting(ContentNode* entry, const QString& text) = 0;
};

class MarksController : public QObject {
  Q_OBJECT

 public:
  // Dialogs are owned by window; tree is the marks tab (null: the window has none). Registers
  // the marks commands and shows the marks in the tab.
  MarksController(QWidget& window, BookSession& session, MarksTree* tree, MarkedPageView& page,
                  Reporter& reporter, CommandDispatcher& commands, const QString& book_title);

  // "Сохранить пометки" and "Загрузить пометки" once the file is chosen: the marks written to
  // path, or the marks of path merged into the book's (MergeMarks). False, after telling the
  // reader why, when the file cannot be written or read as marks.
  bool SaveMarksTo(const QString& path);
  bool LoadMarksFrom(const QString& path);

 signals:
  // The marks, the summary or the notes changed (and were saved when they can be).
  void MarksChanged();

 private:
  // Bookmark, passage or summary entry of the current page and its selection.
  void MarkPage(MarkOperation operation);
  void DeleteMark(std::optional<size_t> chosen);
  void OnMarkChosen(size_t index);
  void EditMarkNote(size_t index);
  void OpenSummary();
  void EditNotes();
  // The save or load file dialog (window-modal, no nested event loop).
  void ChooseMarksFile(bool save);
  // Saves the marks and shows them anew in the tab and the summary.
  void OnMarksEdited();
  void Tell(const std::u16string& text);

  QWidget& window_;
  BookSession& session_;
  MarksTree* tree_;
  MarkedPageView& page_;
  Reporter& reporter_;
  QString book_title_;
  QPointer<SummaryDialog> summary_dialog_;
};

}  // namespace lumiread
