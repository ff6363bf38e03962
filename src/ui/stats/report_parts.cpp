/*
 * Provides the shared pieces of the report windows. These are the table-over-chart splitter, the
 * Close and export button box, table setup and filling, and the green and red bar chart. They also
 * cover the locale's CSV separator and the save dialog and writing of the CSV file. The chart
 * helper clears earlier series and axes, so it can be called again on each refresh of the same
 * chart.
 */
#include "ui/stats/report_parts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>
#include <utility>

#include "folders/whole_file.h"
#include "stats/answer_report.h"
#include "ui/report/file_dialog.h"

namespace lumiread {
namespace {

constexpr int kTableHeight = 200;
// More categories than this turn their labels upright, or they would not fit under their bars.
constexpr int kLevelCategories = 8;

}  // namespace

// The splitter cannot collapse either pane and gives them equal stretch. It starts with the table
// at kTableHeight and the chart 60 pixels above its minimum.
QSplitter* TableOverChart(QWidget* owner, QTableWidget* table, QChartView* chart_view) {
  chart_view->chart()->legend()->setAlignment(Qt::AlignBottom);
  chart_view->setRenderHint(QPainter::Antialiasing);
  chart_view->setMinimumHeight(kReportChartMinimumHeight);
  table->setMinimumHeight(kReportTableMinimumHeight);
  auto* splitter = new QSplitter(Qt::Vertical, owner);
  splitter->setChildrenCollapsible(false);
  splitter->setHandleWidth(8);
  splitter->addWidget(table);
  splitter->addWidget(chart_view);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({kTableHeight, kReportChartMinimumHeight + 60});
  return splitter;
}

// Close maps to rejected and then closes the dialog. The export button is added with ActionRole,
// so it sits with the button box's other buttons.
QDialogButtonBox* CloseAndExportButtons(QDialog* dialog, QPushButton* export_button) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  buttons->addButton(export_button, QDialogButtonBox::ActionRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// The table is read-only, selects whole rows, hides its row numbers and stretches the last column
// to the table's width.
void SetUpReportTable(QTableWidget& table, const std::vector<std::u16string>& columns) {
  table.setColumnCount(static_cast<int>(columns.size()));
  QStringList labels;
  for (const std::u16string& column : columns) labels << QString::fromStdU16String(column);
  table.setHorizontalHeaderLabels(labels);
  table.setEditTriggers(QAbstractItemView::NoEditTriggers);
  table.setSelectionBehavior(QAbstractItemView::SelectRows);
  table.verticalHeader()->hide();
  table.horizontalHeader()->setStretchLastSection(true);
}

// The row count is set first, which drops any earlier rows. A row with fewer fields than columns
// leaves its remaining cells empty.
void FillReportTable(QTableWidget& table, const std::vector<std::vector<std::u16string>>& rows) {
  table.setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < table.rowCount(); ++row) {
    const std::vector<std::u16string>& fields = rows[static_cast<size_t>(row)];
    for (int column = 0; column < static_cast<int>(fields.size()); ++column) {
      table.setItem(row, column,
                    new QTableWidgetItem(QString::fromStdU16String(fields[static_cast<size_t>(column)])));
    }
  }
  table.resizeColumnsToContents();
}

void ShowTwoBarSets(QChart& chart, QBarSet* green, QBarSet* red, const QStringList& categories, int most,
                    bool stacked, const QString& count_title) {
  // removeAllSeries deletes the earlier series with their bar sets. The axes are only detached by
  // removeAxis, so they are deleted here by hand.
  chart.removeAllSeries();
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    delete axis;
  }
  green->setColor(QColor(0x4C, 0xAF, 0x50));
  red->setColor(QColor(0xE5, 0x39, 0x35));
  QAbstractBarSeries* series = stacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries())
                                       : static_cast<QAbstractBarSeries*>(new QBarSeries());
  series->append(green);
  series->append(red);
  chart.addSeries(series);
  auto* category_axis = new QBarCategoryAxis();
  category_axis->append(categories);
  // For example, 30 categories exceed kLevelCategories (8), so the labels turn to -90°, while 8 or
  // fewer stay level.
  category_axis->setLabelsAngle(categories.size() > kLevelCategories ? -90 : 0);
  chart.addAxis(category_axis, Qt::AlignBottom);
  series->attachAxis(category_axis);
  auto* count_axis = new QValueAxis();
  count_axis->setRange(0, most);
  count_axis->setLabelFormat(QStringLiteral("%d"));
  // For example, most = 4 gives 5 ticks, one per whole count from 0 to 4. From most = 10 upward,
  // the count stays at 11 ticks.
  count_axis->setTickCount(std::min(most, 10) + 1);
  count_axis->setTitleText(count_title);
  chart.addAxis(count_axis, Qt::AlignLeft);
  series->attachAxis(count_axis);
}

// Only the language part of the locale name is used; for example, "de_DE" gives "de".
char ReadersCsvSeparator() { return CsvSeparatorFor(QLocale::system().name().left(2).toStdString()); }

void AskForCsvFile(QWidget* owner, const QString& title, const QString& file_name,
                   std::function<void(const QString&)> chosen) {
  QFileDialog* dialog = NewFileDialog(owner, title, QDir(DocumentsFolder()).filePath(file_name),
                                     QObject::tr("CSV (*.csv)"), FileDialogMode::kSave, QStringLiteral("csv"));
  // owner is the connection's context, so the callback is not run once owner has been destroyed.
  QObject::connect(dialog, &QFileDialog::fileSelected, owner, std::move(chosen));
  // open() shows the dialog window-modally and returns at once; the choice arrives later through
  // fileSelected.
  dialog->open();
}

bool WriteCsvFile(QWidget* owner, const QString& path, const std::string& csv, std::function<void()> again) {
  FoldersError error = FoldersError::kNone;
  if (WriteWholeFile(path.toStdString(), csv.data(), csv.size(), &error)) return true;
  QString reason;
  switch (error) {
    case FoldersError::kNoMemory:
      reason = QObject::tr("не хватило памяти");
      break;
    case FoldersError::kNotRegularFile:
      reason = QObject::tr("под этим именем уже есть папка или особый файл");
      break;
    // Every other error, including any added later to FoldersError, is described as no access to
    // the folder or no space on the disk.
    default:
      reason = QObject::tr("нет доступа к папке или на диске нет места");
      break;
  }
  // Said where it was tried, and the dialog offered again: another folder may take it.
  OfferAnotherPlace(owner, owner->windowTitle(), QObject::tr("Файл %1 не записан: %2.").arg(path, reason),
                    std::move(again));
  // false is returned only after the box has been shown, so callers need to report nothing
  // further.
  return false;
}

}  // namespace lumiread
