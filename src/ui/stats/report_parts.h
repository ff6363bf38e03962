// What the parents' report and the class's report show alike: a table of text rows under their
// columns, a chart of two bar sets over named categories, and a CSV file asked for with a save
// dialog and written, or why not said in a box.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QBarSet;
class QChart;
class QChartView;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QSplitter;
class QTableWidget;
class QWidget;

namespace lumiread {

// Below these heights the chart's title, bars, labels and legend, or the table's rows, no longer fit.
inline constexpr int kReportChartMinimumHeight = 380;
inline constexpr int kReportTableMinimumHeight = 120;

// The table above the chart view (the chart's legend at the bottom), in a splitter whose parts
// cannot be dragged away to a strip.
QSplitter* TableOverChart(QWidget* owner, QTableWidget* table, QChartView* chart_view);
// "Закрыть" (rejecting dialog) with the export button beside it.
QDialogButtonBox* CloseAndExportButtons(QDialog* dialog, QPushButton* export_button);

// Read-only rows selected whole, the last column stretched.
void SetUpReportTable(QTableWidget& table, const std::vector<std::u16string>& columns);
void FillReportTable(QTableWidget& table, const std::vector<std::vector<std::u16string>>& rows);

// The chart shows only these: the two sets (green and red) over the categories, side by side or
// stacked, on a count axis from 0 to most titled count_title. Many categories stand upright.
void ShowTwoBarSets(QChart& chart, QBarSet* green, QBarSet* red, const QStringList& categories, int most,
                    bool stacked, const QString& count_title);

// The field separator the reader's spreadsheet expects, by the desktop's language.
char ReadersCsvSeparator();

// A save dialog for a CSV file owned by owner (window-modal, no nested event loop); chosen is
// given the path.
void AskForCsvFile(QWidget* owner, const QString& title, const QString& file_name,
                   std::function<void(const QString&)> chosen);
// Writes the CSV to path; false, with a box owned by owner saying why and offering another place
// (again runs when the reader takes it), when it cannot.
bool WriteCsvFile(QWidget* owner, const QString& path, const std::string& csv, std::function<void()> again);

}  // namespace lumiread
