// Text from outside (a book's pages and settings, a marks file, an address, a file beside the
// book) shown literally on every route the window shows it: never laid out as rich text, never
// loading a picture it names (an <img> of /dev/zero would read without end).
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QTextDocument>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "marks/book_marks.h"
#include "marks/mark_items.h"
#include "support/temp_folder.h"
#include "ui/marks/marks_tree.h"
#include "ui/marks/text_dialog.h"
#include "ui/open/open_book_dialog.h"
#include "ui/report/plain_text.h"
#include "ui/report/reporter.h"
#include "ui/stats/answer_report_window.h"

namespace lumiread {
namespace {

const QString kHostile = QStringLiteral("<img src=\"/dev/zero\"><b>жирный</b>\n  два  пробела");

// What a tool tip shows of its text.
QString ShownTip(const QString& tip) {
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

// The only label below parent whose text holds the words, or null.
QLabel* LabelSaying(QWidget& parent, const QString& words) {
  for (QLabel* label : parent.findChildren<QLabel*>()) {
    if (label->text().contains(words)) return label;
  }
  return nullptr;
}

TEST(OutsideTextTest, ToolTipsShowTheTextAsWritten) {
  for (const QString& text : {kHostile, QStringLiteral("<b>"), QStringLiteral("a & b < c"), QString()}) {
    EXPECT_EQ(ShownTip(PlainToolTip(text)), text) << text.toStdString();
    EXPECT_FALSE(PlainToolTip(text).contains(QStringLiteral("<img"))) << text.toStdString();
  }
}

TEST(OutsideTextTest, ReaderMessagesArePlainText) {
  // Every message of the window goes here: a mark's missing page, an address not in the book,
  // "hardinfo", an unknown --goto entry.
  QMainWindow window;
  WindowReporter reporter(MessageOutput::kBoxes, false);
  reporter.SetWindow(&window);
  reporter.Tell(QStringLiteral("Пометки"), kHostile);
  QMessageBox* box = window.findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->text(), kHostile);
}

TEST(OutsideTextTest, MarksNotesReportsAndRecentBooksShowTheTextAsWritten) {
  BookMarks marks;
  marks.marks.push_back({MarkKind::kPassage, u"/Страница", u"Страница", kHostile.toStdU16String(),
                         kHostile.toStdU16String(), 0});
  MarksTree tree;
  tree.SetNotice(kHostile);
  tree.ShowMarks(marks);
  const QTreeWidgetItem* item = tree.ItemOf(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ShownTip(item->toolTip(0)), QString::fromStdU16String(MarkItemTip(marks.marks[0])));
  EXPECT_EQ(ShownTip(tree.topLevelItem(0)->toolTip(0)), kHostile);

  TextDialog note(QStringLiteral("Заметка"), kHostile, QString());
  QLabel* prompt = LabelSaying(note, QStringLiteral("/dev/zero"));
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->textFormat(), Qt::PlainText);

  AnswerReportWindow report;
  report.ShowReport({}, kHostile);
  QLabel* notice = LabelSaying(report, QStringLiteral("/dev/zero"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->textFormat(), Qt::PlainText);

  // A recent book's path is a file's: folders named as markup make it one.
  testing::TempFolder folder{"lumiread-outside-text"};
  const std::string book = folder.path() + "/<img src=\"/dev/zero\">.vfs";
  std::filesystem::create_directories(folder.path() + "/<img src=\"/dev");
  std::ofstream(book) << "book";
  OpenBookDialog start(RecentBooks::Parse(book + "\n"));
  ASSERT_EQ(start.recent_list()->count(), 1);
  EXPECT_EQ(ShownTip(start.recent_list()->item(0)->toolTip()), QString::fromStdString(book));
}

}  // namespace
}  // namespace lumiread
