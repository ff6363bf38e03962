// The parents' report window: every exercise of the book's answer history in a table, the right
// and wrong answers of each day in a chart, and the table saved as CSV through a file dialog.
#pragma once

#include <QDialog>
#include <QString>

#include "stats/answer_report.h"

class QChart;
class QLabel;
class QPushButton;
class QTableWidget;

namespace lumiread {

// What the report says about the history file itself: that it was kept aside (why, and where), or
// that there is none this run (journal null); empty when all is well.
QString HistoryNotice(const AnswerJournal* journal);

class AnswerReportWindow : public QDialog {
  Q_OBJECT

 public:
  explicit AnswerReportWindow(QWidget* parent = nullptr);

  // Shows the report anew; notice is a line above the table (empty: none).
  void ShowReport(AnswerReport report, const QString& notice = {});

  // Writes the CSV of the report shown to path; false, with a message box, when it cannot.
  bool ExportCsv(const QString& path);

  QTableWidget* table() const { return table_; }
  QChart* chart() const { return chart_; }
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
  QLabel* notice_;
  QTableWidget* table_;
  QChart* chart_;
  QPushButton* export_;
};

}  // namespace lumiread
