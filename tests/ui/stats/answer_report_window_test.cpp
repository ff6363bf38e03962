// The report window on a report made here: its table, its chart, the CSV written through the
// file dialog, and a file that cannot be written.
#include "ui/stats/answer_report_window.h"

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <fstream>
#include <iterator>
#include <string>

#include "support/event_waits.h"
#include "support/temp_folder.h"
#include "ui/report/file_dialog.h"

namespace lumiread {
namespace {

constexpr int kExposeWaitMs = 10000;

AnswerReport TwoDays() {
  AnswerReport report;
  ExerciseReport& add = report.exercises.emplace_back();
  add.page_path = u"/Сложение/Прибавляем один";
  add.chapter = u"/Сложение";
  add.exercise = u"Прибавляем один";
  add.question = u"2 + 1";
  add.attempts = 3;
  add.right = 1;
  add.wrong = 2;
  add.last_answer = u"3";
  add.last_type = AnswerType::kRight;
  report.days = {{2024, 3, 3, 1, 1}, {2024, 3, 4, 0, 1}};
  return report;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AnswerReportWindowTest, ShowsTheTableAndTheRightAndWrongOfEachDay) {
  AnswerReportWindow window;
  window.ShowReport(TwoDays());
  QTableWidget* table = window.table();
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Задание"));
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Прибавляем один"));
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("3"));
  EXPECT_EQ(table->item(0, 6)->text(), QStringLiteral("нет"));
  EXPECT_FALSE(window.notice()->isVisibleTo(&window));

  ASSERT_EQ(window.chart()->series().size(), 1);
  const auto* series = qobject_cast<QBarSeries*>(window.chart()->series()[0]);
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->count(), 2);
  EXPECT_EQ(series->barSets()[0]->label(), QStringLiteral("Верно"));
  EXPECT_EQ(series->barSets()[0]->at(0), 1);
  EXPECT_EQ(series->barSets()[1]->at(1), 1);
  const auto axes = window.chart()->axes(Qt::Horizontal);
  ASSERT_EQ(axes.size(), 1);
  EXPECT_EQ(qobject_cast<QBarCategoryAxis*>(axes[0])->categories(),
            (QStringList{QStringLiteral("03.03.2024"), QStringLiteral("04.03.2024")}));

  // Many days: the chart keeps the latest ones.
  AnswerReport many = TwoDays();
  many.days.clear();
  for (int day = 1; day <= 40; ++day) many.days.push_back({2024, 1 + day / 29, 1 + day % 29, day, 0});
  window.ShowReport(many);
  const QStringList dates =
      qobject_cast<QBarCategoryAxis*>(window.chart()->axes(Qt::Horizontal)[0])->categories();
  ASSERT_EQ(dates.size(), 30);
  EXPECT_EQ(dates.back(), QStringLiteral("12.02.2024"));
  EXPECT_EQ(qobject_cast<QBarSeries*>(window.chart()->series()[0])->barSets()[0]->at(29), 40);

  // Shown anew: nothing of the earlier report stays.
  window.ShowReport(AnswerReport{}, QStringLiteral("kept aside"));
  EXPECT_EQ(window.table()->rowCount(), 0);
  EXPECT_EQ(window.chart()->axes().size(), 2);
  EXPECT_EQ(qobject_cast<QBarSeries*>(window.chart()->series()[0])->barSets()[0]->count(), 0);
  EXPECT_EQ(window.notice()->text(), QStringLiteral("kept aside"));
  EXPECT_FALSE(window.export_button()->isEnabled());
}

// The chart opens at a size its title, bars, dates and legend fit in, and cannot be dragged
// down to a strip; a layout kept from before comes back, one the screen cannot hold does not.
TEST(AnswerReportWindowTest, TheChartOpensReadableAndTheLayoutComesBack) {
  AnswerReport many = TwoDays();
  many.days.clear();
  for (int day = 1; day <= 30; ++day) many.days.push_back({2024, 4, day, day % 4, day % 3});
  AnswerReportWindow window;
  window.ShowReport(many);
  window.show();
  ASSERT_TRUE(testing::WaitUntilExposed(window, kExposeWaitMs));
  EXPECT_GE(window.chart_view()->height(), 380);
  EXPECT_GE(window.chart()->plotArea().height(), 150);
  EXPECT_TRUE(window.chart()->legend()->isVisible());
  auto* dates = qobject_cast<QBarCategoryAxis*>(window.chart()->axes(Qt::Horizontal)[0]);
  EXPECT_EQ(dates->labelsAngle(), -90) << "thirty dates stand upright to fit under their bars";
  auto* splitter = window.findChild<QSplitter*>();
  ASSERT_NE(splitter, nullptr);
  splitter->setSizes({1000, 1});
  EXPECT_GE(window.chart_view()->height(), 380);

  window.resize(760, 595);
  splitter->setSizes({splitter->sizes()[0] + 20, splitter->sizes()[1] - 20});
  const ReportLayout kept = window.CurrentLayout();
  AnswerReportWindow again;
  again.ShowReport(many);
  again.ApplyLayout(kept);
  again.show();
  ASSERT_TRUE(testing::WaitUntilExposed(again, kExposeWaitMs));
  EXPECT_EQ(again.CurrentLayout(), kept);

  // Kept on a larger screen: made to fit this one; a chart too small to read is not taken.
  again.ApplyLayout({100000, 100000, 10, 10});
  EXPECT_LE(again.width(), again.screen()->availableSize().width());
  EXPECT_GE(again.CurrentLayout().chart_height, kept.chart_height);
}

TEST(AnswerReportWindowTest, ExportsTheCsvToTheFileChosenInTheDialog) {
  testing::TempFolder folder("lumiread-report");
  AnswerReportWindow window(nullptr, ';');
  window.ShowReport(TwoDays());
  window.show();
  QSignalSpy exported(&window, &AnswerReportWindow::Exported);
  window.export_button()->click();
  auto* dialog = window.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).absolutePath(),
            QDir(DocumentsFolder()).absolutePath());
  dialog->selectFile(QString::fromStdString(folder / "отчёт.csv"));
  static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Save button does
  ASSERT_EQ(exported.size(), 1);
  EXPECT_EQ(ReadText(folder / "отчёт.csv"), AnswerReportCsv(TwoDays(), ';'));

  // A folder where the file belongs: refused; the box names the file and offers the dialog again.
  const QString refused = QString::fromStdString(folder.path());
  EXPECT_FALSE(window.ExportCsv(refused));
  EXPECT_EQ(exported.size(), 1);
  auto* box = window.findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().contains(refused));
  QAbstractButton* again = nullptr;
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == QMessageBox::AcceptRole) again = button;
  }
  ASSERT_NE(again, nullptr);
  for (QFileDialog* old : window.findChildren<QFileDialog*>()) delete old;
  again->click();
  dialog = window.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  dialog->selectFile(QString::fromStdString(folder / "снова.csv"));
  static_cast<QDialog*>(dialog)->accept();
  EXPECT_EQ(exported.size(), 2);
}

}  // namespace
}  // namespace lumiread
