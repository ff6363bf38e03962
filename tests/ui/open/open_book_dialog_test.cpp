// The start dialog on its own: the recent books it lists, choosing one, and the file dialog it
// opens for any other book.
#include "ui/open/open_book_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <string>

#include "support/temp_folder.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 30000;

void Touch(const std::string& path) { std::ofstream(path) << "book"; }

// Hands each file dialog that shows to handle, from inside its loop; one still open after
// the timeout is rejected, so a failed check cannot leave the test waiting.
class OnFileDialog : public QObject {
 public:
  explicit OnFileDialog(std::function<void(QFileDialog*)> handle) : handle_(std::move(handle)) {
    qApp->installEventFilter(this);
    guard_.setSingleShot(true);
    connect(&guard_, &QTimer::timeout, this, [] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
          dialog->reject();
        }
      }
    });
    guard_.start(kTimeoutMs);
  }
  int shown() const { return shown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QFileDialog*>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr) {
      ++shown_;
      QTimer::singleShot(0, this, [this, dialog] { handle_(dialog); });
    }
    return false;
  }

 private:
  std::function<void(QFileDialog*)> handle_;
  QTimer guard_;
  int shown_ = 0;
};

class OpenBookDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Touch(folder_ / "newest.vfs");
    Touch(folder_ / "oldest.vfs");
    Touch(folder_ / "other.lumiread");
  }
  testing::TempFolder folder_{"lumiread-open"};
};

TEST_F(OpenBookDialogTest, ListsTheBooksStillThereAndOpensTheOneChosen) {
  const RecentBooks recent = RecentBooks::Parse(folder_ / "newest.vfs\tВесёлая математика\n" +
                                                folder_ / "gone.vfs\n" + folder_ / "oldest.vfs\n");
  OpenBookDialog dialog(recent);
  QSignalSpy chosen(&dialog, &OpenBookDialog::BookChosen);
  dialog.open();
  QListWidget* list = dialog.recent_list();
  ASSERT_EQ(list->count(), 2);
  const QString folder = QString::fromStdString(folder_.path());
  // By title, its file beside; a book recorded without its title by its file.
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Весёлая математика\nnewest.vfs — ") + folder);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("oldest.vfs — ") + folder);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(dialog.open_button()->isEnabled());

  list->setCurrentRow(1);
  QTest::mouseClick(dialog.open_button(), Qt::LeftButton);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toString().toStdString(), folder_ / "oldest.vfs");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.chosen(), folder_ / "oldest.vfs");

  // Enter on a line opens it too.
  OpenBookDialog again(recent);
  again.open();
  again.recent_list()->setFocus();
  QTest::keyClick(again.recent_list(), Qt::Key_Return);
  EXPECT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(again.chosen(), folder_ / "newest.vfs");
}

TEST_F(OpenBookDialogTest, TheFileDialogOffersBookFilesFromTheNewestBooksFolder) {
  OpenBookDialog dialog(RecentBooks::Parse(folder_ / "newest.vfs\n"));
  dialog.open();
  QStringList filters;
  QString directory;
  OnFileDialog picker([&](QFileDialog* file_dialog) {
    filters = file_dialog->nameFilters();
    directory = file_dialog->directory().absolutePath();
    file_dialog->selectFile(QString::fromStdString(folder_ / "other.lumiread"));
    static_cast<QDialog*>(file_dialog)->accept();  // QFileDialog hides its override
  });
  QTest::mouseClick(dialog.browse_button(), Qt::LeftButton);  // returns when the file dialog ends
  ASSERT_EQ(picker.shown(), 1);
  ASSERT_FALSE(filters.isEmpty());
  EXPECT_EQ(filters.first(), QStringLiteral("Книги (*.vfs *.lumiread *.exe)"));
  EXPECT_EQ(directory, QString::fromStdString(folder_.path()));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.chosen(), folder_ / "other.lumiread");
}

TEST_F(OpenBookDialogTest, WithoutRecentBooksOnlyTheFileDialogAndCancelRemain) {
  OpenBookDialog dialog(RecentBooks::Parse(folder_ / "gone.vfs\n"));
  dialog.open();
  EXPECT_FALSE(dialog.recent_list()->isVisible());
  EXPECT_FALSE(dialog.open_button()->isEnabled());
  // Giving up in the file dialog leaves the start dialog open.
  OnFileDialog picker([](QFileDialog* file_dialog) { file_dialog->reject(); });
  QTest::mouseClick(dialog.browse_button(), Qt::LeftButton);
  EXPECT_EQ(picker.shown(), 1);
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(dialog.chosen().empty());
}

}  // namespace
}  // namespace lumiread
