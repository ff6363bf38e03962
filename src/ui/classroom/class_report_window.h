// "Отчёт класса": the class's answers read from the class database in the background (never on
// the window's thread), per pupil and exercise in a table like the parents' report, and the
// class per exercise in a chart (pupils who solved it, pupils who tried and did not); a class
// and "this book only" narrow it; the table is saved as CSV through a file dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <thread>

#include "classroom/class_connection.h"
#include "classroom/class_report.h"

class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace lumiread {

class ClassReportWindow : public QDialog {
  Q_OBJECT

 public:
  // Reads at once: the class and this book (a digest) as the filter starts.
  ClassReportWindow(ConnectionParameters connection, const std::string& class_name, std::string book,
                    QWidget* parent = nullptr);
  // Ends a reading under way at once.
  ~ClassReportWindow() override;

  // Reads the report again with the filter shown; a reading under way is ended first.
  void Refresh();
  // Writes the CSV of the report shown to path; false, with a message box, when it cannot.
  bool ExportCsv(const QString& path);

  QTableWidget* table() const { return table_; }
  QChart* chart() const { return chart_; }
  QLabel* status() const { return status_; }
  QLineEdit* class_filter() const { return class_filter_; }
  QCheckBox* this_book() const { return this_book_; }
  QPushButton* export_button() const { return export_; }

 signals:
  // A reading ended: its report is shown, or why it failed is.
  void ReportRead();

 private:
  void Show(int reading, std::optional<ClassReport> report, const ClassError& error);
  void FillChart();
  void ChooseExportFile();
  void StopReading();

  ConnectionParameters connection_;
  std::string book_;
  ClassReport report_;
  QLineEdit* class_filter_;
  QCheckBox* this_book_;
  QPushButton* refresh_;
  QLabel* status_;
  QTableWidget* table_;
  QChart* chart_;
  QChartView* chart_view_;
  QPushButton* export_;
  // The reading under way: its own thread and the signal that ends its waits.
  std::unique_ptr<StopSignal> stop_;
  std::thread reader_;
  int readings_ = 0;  // the number of the latest
};

}  // namespace lumiread
