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
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QSplitter;
class QTableWidget;
class QWidget;

namespace lumiread {

// The table above the chart (its legend at the bottom), in a splitter that gives the table
// three fifths.
QSplitter* TableOverChart(QWidget* owner, QTableWidget* table, QChart* chart);
// "Закрыть" (rejecting dialog) with the export button beside it.
QDialogButtonBox* CloseAndExportButtons(QDialog* dialog, QPushButton* export_button);

// Read-only rows selected whole, the last column stretched.
void SetUpReportTable(QTableWidget& table, const std::vector<std::u16string>& columns);
void FillReportTable(QTableWidget& table, const std::vector<std::vector<std::u16string>>& rows);

// The chart shows only these: the two sets (green and red) over the categories, side by side or
// stacked, on a count axis from 0 to most.
void ShowTwoBarSets(QChart& chart, QBarSet* green, QBarSet* red, const QStringList& categories, int most,
                    bool stacked);

// A save dialog for a CSV file owned by owner (window-modal, no nested event loop); chosen is
// given the path.
void AskForCsvFile(QWidget* owner, const QString& title, const QString& file_name,
                   std::function<void(const QString&)> chosen);
// Writes the CSV to path; false, with a box owned by owner saying why, when it cannot.
bool WriteCsvFile(QWidget* owner, const QString& path, const std::string& csv);

}  // namespace lumiread
