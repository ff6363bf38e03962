/*
 * Connects the marks commands, the marks tab and the dialogs to the open book's marks held by the
 * session. Each command or tab signal ends in a private method that reads or edits
 * session_.marks(), and every edit goes through OnMarksEdited. OnMarksEdited saves the marks,
 * redraws the tab and the open summary dialog, and emits MarksChanged. Dialogs open without
 * blocking and apply their result in an accepted or fileSelected handler, so the marks may change
 * between opening and applying. The tab signals by mark index, so the handlers check that index
 * against the current list before they use it.
 */
#include "ui/marks/marks_controller.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>
#include <ctime>

#include "marks/marks_store.h"
#include "session/book_session.h"
#include "text/text_codec.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/marks/marks_tree.h"
#include "ui/marks/summary_dialog.h"
#include "ui/marks/text_dialog.h"
#include "ui/report/file_dialog.h"
#include "ui/report/reporter.h"

namespace lumiread {

MarksController::MarksController(QWidget& window, BookSession& session, MarksTree* tree, MarkedPageView& page,
                                 Reporter& reporter, CommandDispatcher& commands, const QString& book_title)
    : window_(window),
      session_(session),
      tree_(tree),
      page_(page),
      reporter_(reporter),
      book_title_(book_title) {
  commands.On(CommandId::kBookmark, [this] { MarkPage(MarkOperation::kBookmark); });
  commands.On(CommandId::kMark, [this] { MarkPage(MarkOperation::kPassage); });
  commands.On(CommandId::kAddToSummary, [this] { MarkPage(MarkOperation::kSummaryEntry); });
  // Without a tab there is no chosen mark, so deletion gets nullopt and the reader is told nothing
  // was chosen.
  commands.On(CommandId::kDeleteMark,
              [this] { DeleteMark(tree_ != nullptr ? tree_->chosen_mark() : std::nullopt); });
  commands.On(CommandId::kSummary, [this] { OpenSummary(); });
  commands.On(CommandId::kNotes, [this] { EditNotes(); });
  commands.On(CommandId::kLoadMarks, [this] { ChooseMarksFile(false); });
  commands.On(CommandId::kSaveMarks, [this] { ChooseMarksFile(true); });
  // Without a tab the commands still work; only the tab's signals and its first fill are skipped.
  if (tree_ == nullptr) return;
  // Queued, so the tree's own signal handler has returned before the controller rebuilds the tree
  // in OnMarksEdited; by delivery the index may be stale, which the slots check.
  connect(tree_, &MarksTree::MarkChosen, this, &MarksController::OnMarkChosen, Qt::QueuedConnection);
  connect(tree_, &MarksTree::NoteRequested, this, &MarksController::EditMarkNote, Qt::QueuedConnection);
  connect(
      tree_, &MarksTree::DeleteRequested, this, [this](size_t index) { DeleteMark(index); },
      Qt::QueuedConnection);
  // The notice is set before ShowMarks because the tree only shows it when it is rebuilt.
  if (const MarksStore* store = session_.marks_store(); store != nullptr && store->set_aside()) {
    const SetAsideMarks& aside = *store->set_aside();
    tree_->SetNotice(QString::fromStdU16String(SetAsideMessage(aside.reason, Utf8ToUtf16(aside.kept_as))));
  }
  tree_->ShowMarks(session_.marks());
}

void MarksController::Tell(const std::u16string& text) {
  reporter_.Tell(tr("Пометки"), QString::fromStdU16String(text));
}

void MarksController::MarkPage(MarkOperation operation) {
  MarkedPage page;
  // With no current contents entry the mark keeps an empty path and title.
  if (const ContentNode* entry = session_.contents().current()) {
    page.path = session_.contents().GetTitlePath(entry);
    page.title = entry->title;
  }
  page.selection = page_.SelectedText();
  const AddResult result = AddMark(session_.marks(), operation, page, std::time(nullptr));
  const std::u16string message(AddMessage(operation, result));
  // A mark that was not added (any result but kAdded) is told under the marks caption, and nothing
  // is saved; an added one gets a passing note, then a save and a redraw.
  if (result != AddResult::kAdded) return Tell(message);
  reporter_.Note(QString::fromStdU16String(message));
  OnMarksEdited();
}

void MarksController::DeleteMark(std::optional<size_t> chosen) {
  // Qualified to reach the free function that edits the marks, since an unqualified name here
  // would find this member; on false the reader is told nothing was chosen.
  if (!lumiread::DeleteMark(session_.marks(), chosen)) return Tell(std::u16string(kNothingChosenMessage));
  OnMarksEdited();
}

void MarksController::OnMarkChosen(size_t index) {
  const BookMarks& marks = session_.marks();
  // Guards against an index that was queued before the marks shrank.
  if (index >= marks.marks.size()) return;
  const MarkTarget target = TargetOf(marks.marks[index]);
  ContentNode* entry = session_.contents().Find(target.path);
  // A path no longer found in the contents is reported instead of opened.
  if (entry == nullptr) return Tell(MissingPageMessage(target.path));
  page_.OpenEntryHighlighting(entry, QString::fromStdU16String(target.highlight));
}

void MarksController::EditMarkNote(size_t index) {
  if (index >= session_.marks().marks.size()) return;
  const Mark& mark = session_.marks().marks[index];
  auto* dialog = new TextDialog(tr("Заметка"), QString::fromStdU16String(MarkItemLabel(mark)),
                                QString::fromStdU16String(mark.note), &window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The mark is found again by what it is: the list may have changed while the dialog was open.
  connect(dialog, &QDialog::accepted, this, [this, dialog, kept = mark] {
    // kept is a copy, because a reference into the vector could dangle once the list changes. The
    // first mark matching kind, path and text gets the note; if none matches, the edit is dropped
    // without a message.
    for (Mark& m : session_.marks().marks) {
      if (m.kind == kept.kind && m.path == kept.path && m.text == kept.text) {
        m.note = dialog->text().toStdU16String();
        OnMarksEdited();
        return;
      }
    }
  });
  dialog->open();
}

void MarksController::OpenSummary() {
  // summary_dialog_ is a QPointer, so once the dialog closes and deletes itself it reads null and
  // a fresh one is built here. An open dialog is only brought to the front, since OnMarksEdited
  // keeps it current.
  if (summary_dialog_ == nullptr) {
    summary_dialog_ = new SummaryDialog(&window_);
    summary_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(summary_dialog_, &SummaryDialog::EntryDeleteRequested, this, [this](size_t index) {
      std::vector<SummaryEntry>& summary = session_.marks().summary;
      // The dialog lists the summary in its own order, so the row is the entry's index; rows out
      // of range are ignored.
      if (index >= summary.size()) return;
      summary.erase(summary.begin() + static_cast<std::ptrdiff_t>(index));
      OnMarksEdited();
    });
    summary_dialog_->ShowSummary(session_.marks());
  }
  summary_dialog_->show();
  summary_dialog_->raise();
  summary_dialog_->activateWindow();
}

void MarksController::EditNotes() {
  auto* dialog = new TextDialog(tr("Заметки"), tr("Заметки к книге «%1»:").arg(book_title_),
                                QString::fromStdU16String(session_.marks().notes), &window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    session_.marks().notes = dialog->text().toStdU16String();
    OnMarksEdited();
  });
  dialog->open();
}

void MarksController::ChooseMarksFile(bool save) {
  // Saving proposes a name made from the book title in the documents folder and adds the json
  // suffix; loading takes the choice's own default name.
  const MarksFileChoice choice = save ? SaveMarksChoice(book_title_.toStdU16String()) : LoadMarksChoice();
  QFileDialog* dialog = NewFileDialog(
      &window_, QString::fromStdU16String(choice.caption),
      QDir(DocumentsFolder()).filePath(QString::fromStdU16String(choice.file_name)),
      QString::fromStdU16String(choice.filter), save ? FileDialogMode::kSave : FileDialogMode::kOpen,
      save ? QStringLiteral("json") : QString());
  // The choice is applied only in fileSelected; cancelling the dialog changes nothing.
  connect(dialog, &QFileDialog::fileSelected, this, [this, save](const QString& path) {
    if (save) {
      SaveMarksTo(path);
    } else {
      LoadMarksFrom(path);
    }
  });
  dialog->open();
}

bool MarksController::SaveMarksTo(const QString& path) {
  MarksError error = MarksError::kNone;
  if (!SaveMarksFile(path.toStdString(), session_.marks(), &error)) {
    Tell(MarksFileMessage(error, path.toStdU16String()));
    return false;
  }
  reporter_.Note(tr("Пометки сохранены в %1").arg(path));
  return true;
}

bool MarksController::LoadMarksFrom(const QString& path) {
  // Reads into a separate BookMarks, so a file that cannot be read leaves the book's marks as they
  // were.
  BookMarks loaded;
  MarksError error = MarksError::kNone;
  if (!LoadMarksFile(path.toStdString(), loaded, &error)) {
    Tell(MarksFileMessage(error, path.toStdU16String()));
    return false;
  }
  BookMarks& marks = session_.marks();
  // The sizes taken before merging give the counts reported: 5 marks before and 8 after report 3
  // added.
  const size_t marks_before = marks.marks.size();
  const size_t entries_before = marks.summary.size();
  if (!MergeMarks(marks, loaded, &error)) {
    Tell(MarksFileMessage(error, path.toStdU16String()));
    return false;
  }
  reporter_.Note(QString::fromStdU16String(
      LoadedMessage(marks.marks.size() - marks_before, marks.summary.size() - entries_before)));
  OnMarksEdited();
  return true;
}

void MarksController::OnMarksEdited() {
  MarksError error = MarksError::kNone;
  // A failed save is told, but the tab and summary are still redrawn and MarksChanged is still
  // emitted, since the marks in memory did change.
  if (!session_.SaveMarks(&error)) {
    Tell(MarksFileMessage(error, Utf8ToUtf16(session_.marks_store()->path())));
  }
  if (tree_ != nullptr) tree_->ShowMarks(session_.marks());
  if (summary_dialog_ != nullptr) summary_dialog_->ShowSummary(session_.marks());
  emit MarksChanged();
}

}  // namespace lumiread
