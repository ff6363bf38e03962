// The parents' report window: every exercise of the book's answer history in a table, the right
// and wrong answers of each day in a chart, and the table saved as CSV through a file dialog.
#pragma once

#include <QDialog>
#include <QString>

#include "stats/answer_report.h"

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace lumiread {

// What the report says about the history file itself: that it was kept aside (why, and where), or
// that there is none this run (journal null); empty when all is well.
QString HistoryNotice(const AnswerJournal* journal);

// The window's size and the heights of the table and the chart, kept per reader.
struct ReportLayout {
  int width = 0;
  int height = 0;
  int table_height = 0;
  int chart_height = 0;
  friend bool operator==(const ReportLayout&, const ReportLayout&) = default;
};

class AnswerReportWindow : public QDialog {
  Q_OBJECT

 public:
  // The CSV's fields are parted by csv_separator (CsvSeparatorFor the reader's language).
  explicit AnswerReportWindow(QWidget* parent = nullptr, char csv_separator = ',');

  // Shows the report anew; notice is a line above the table (empty: none).
  void ShowReport(AnswerReport report, const QString& notice = {});

  // Writes the CSV of the report shown to path; false, with a box that names the file and
  // offers the file dialog again, when it cannot.
  bool ExportCsv(const QString& path);

  ReportLayout CurrentLayout() const;
  // A layout kept from an earlier window, made to fit the screen; a window or a chart too small
  // to read is not taken.
  void ApplyLayout(const ReportLayout& layout);

  QTableWidget* table() const { return table_; }
  QChart* chart() const { return chart_; }
  QChartView* chart_view() const { return chart_view_; }
  QLabel* notice() const { return notice_; }
  QPushButton* export_button() const { return export_; }

 signals:
  // The CSV was written to path.
  void Exported(const QString& path);

 private:
  // The file dialog (window-modal, no nested event loop); the chosen file gets the CSV.
  void ChooseExportFile();
  void FillChart();

  AnswerReport report_;
  char csv_separator_;
  QLabel* notice_;
  QTableWidget* table_;
  QChart* chart_;
  QChartView* chart_view_;
  QSplitter* splitter_;
  QPushButton* export_;
};

}  // namespace lumiread
