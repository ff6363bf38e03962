/*
 * Shows a class's report, read on a worker thread so the window never waits on the server. Refresh
 * ends any earlier reading, makes a new StopSignal, bumps readings_, and starts a thread that
 * opens a connection, reads the report and posts Show back to the window's thread as a queued
 * call. Show drops results whose reading number is no longer the latest, joins the thread, and
 * fills the status, table and chart, enabling the CSV export. The destructor stops any reading, so
 * the thread never outlives the window it calls into.
 */
#include "ui/classroom/class_report_window.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "ui/stats/report_parts.h"

namespace lumiread {
namespace {

// More bars than this leave no room for their names.
constexpr size_t kChartExercises = 40;
// The time passed to ClassConnection::Open for each reading.
constexpr std::chrono::seconds kAnswerTime(30);

QString Text(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

ClassReportWindow::ClassReportWindow(ConnectionParameters connection, const std::string& class_name,
                                     std::string book, QWidget* parent)
    : QDialog(parent),
      connection_(std::move(connection)),
      book_(std::move(book)),
      class_filter_(new QLineEdit(QString::fromStdString(class_name), this)),
      this_book_(new QCheckBox(tr("Только эта книга"), this)),
      refresh_(new QPushButton(tr("Обновить"), this)),
      status_(new QLabel(this)),
      table_(new QTableWidget(this)),
      chart_(new QChart()),
      chart_view_(new QChartView(chart_, this)),  // takes the chart
      export_(new QPushButton(tr("Сохранить в CSV..."), this)) {
  setWindowTitle(tr("Отчёт класса"));
  resize(1000, 700);
  class_filter_->setPlaceholderText(tr("все классы"));
  this_book_->setChecked(true);
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);

  SetUpReportTable(*table_, ClassReportColumns());

  // The title tells the user that only the first kChartExercises exercises get bars.
  chart_->setTitle(tr("Класс по заданиям (до %1 заданий)").arg(kChartExercises));

  auto* filter = new QHBoxLayout();
  filter->addWidget(new QLabel(tr("Класс:"), this));
  filter->addWidget(class_filter_, 1);
  filter->addWidget(this_book_);
  filter->addWidget(refresh_);
  QSplitter* splitter = TableOverChart(this, table_, chart_view_);
  QDialogButtonBox* buttons = CloseAndExportButtons(this, export_);
  // Export stays off until a report with pupils has been shown.
  export_->setEnabled(false);
  connect(export_, &QPushButton::clicked, this, &ClassReportWindow::ChooseExportFile);
  connect(refresh_, &QPushButton::clicked, this, &ClassReportWindow::Refresh);
  connect(class_filter_, &QLineEdit::returnPressed, this, &ClassReportWindow::Refresh);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filter);
  layout->addWidget(status_);
  layout->addWidget(splitter, 1);
  layout->addWidget(buttons);
  // The first reading starts as soon as the window is built.
  Refresh();
}

ClassReportWindow::~ClassReportWindow() { StopReading(); }

void ClassReportWindow::StopReading() {
  if (!reader_.joinable()) return;
  // Raising the stop ends the thread's waits so that join returns; a stopped thread posts nothing.
  stop_->Raise();
  reader_.join();
}

void ClassReportWindow::Refresh() {
  StopReading();
  status_->setText(tr("Отчёт читается с сервера класса..."));
  refresh_->setEnabled(false);
  // The filter is copied into the thread so the thread never touches widgets; an unchecked box
  // passes an empty book.
  const ClassReportFilter filter{class_filter_->text().trimmed().toStdString(),
                                 this_book_->isChecked() ? book_ : std::string()};
  // The previous signal is freed only after its thread was joined in StopReading, so the raw
  // pointer the thread holds stays valid.
  stop_ = std::make_unique<StopSignal>();
  // Each reading gets a number so Show can tell its own result from a stale one.
  const int reading = ++readings_;
  reader_ = std::thread([this, filter, reading, connection = connection_, stop = stop_.get()] {
    ClassError error;
    std::optional<ClassReport> report;
    // When Open fails it fills error and report stays empty, which Show reports as a failure.
    if (std::unique_ptr<ClassConnection> link = ClassConnection::Open(connection, kAnswerTime, stop, &error))
      report = ReadClassReport(*link, filter, &error);
    // A stopped reading belongs to a window that is going away or reading anew.
    if (error.code == ClassErrorCode::kStopped) return;
    QMetaObject::invokeMethod(
        this, [this, reading, report = std::move(report), error] { Show(reading, report, error); },
        Qt::QueuedConnection);
  });
}

void ClassReportWindow::Show(int reading, std::optional<ClassReport> report, const ClassError& error) {
  // What an earlier reading sent before it was ended is of no use any more.
  if (reading != readings_) return;
  // This reading's thread sent its report as its last step.
  if (reader_.joinable()) reader_.join();
  refresh_->setEnabled(true);
  // Failure and success both re-enable Refresh and both emit ReportRead.
  if (!report) {
    status_->setText(tr("Отчёт не прочитан: %1.").arg(QString::fromStdString(DescribeClassError(error))));
    emit ReportRead();
    return;
  }
  report_ = std::move(*report);
  status_->setText(
      report_.pupils.empty()
          ? tr("Ответов пока нет.")
          : tr("Учеников: %1, заданий: %2.").arg(report_.pupils.size()).arg(report_.exercises.size()));
  FillReportTable(*table_, ClassReportRows(report_));
  FillChart();
  export_->setEnabled(!report_.pupils.empty());
  emit ReportRead();
}

void ClassReportWindow::FillChart() {
  auto* solved = new QBarSet(tr("Решили"));
  auto* unsolved = new QBarSet(tr("Не решили"));
  QStringList names;
  // Starting at 1 keeps the axis range above zero when no exercise has pupils.
  int most = 1;
  const size_t count = std::min(report_.exercises.size(), kChartExercises);
  for (const ClassExercise& exercise : std::span(report_.exercises).first(count)) {
    *solved << exercise.solved;
    *unsolved << exercise.pupils - exercise.solved;
    names << Text(exercise.exercise);
    most = std::max(most, exercise.pupils);
  }
  ShowTwoBarSets(*chart_, solved, unsolved, names, most, true, tr("Учеников"));
}

void ClassReportWindow::ChooseExportFile() {
  AskForCsvFile(this, tr("Сохранить отчёт класса"), tr("отчёт класса.csv"),
                [this](const QString& path) { ExportCsv(path); });
}

bool ClassReportWindow::ExportCsv(const QString& path) {
  // The separator follows the readers' language; the callback that reopens the file dialog goes to
  // WriteCsvFile.
  return WriteCsvFile(this, path, ClassReportCsv(report_, ReadersCsvSeparator()), [this] { ChooseExportFile(); });
}

}  // namespace lumiread
