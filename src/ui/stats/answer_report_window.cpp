/*
 * Builds the parents' report dialog: a notice label, the table and chart in a splitter, and Close
 * and export buttons. ShowReport stores the report, fills the table through the report_parts
 * helpers and redraws the chart from the latest days. Export goes through a window-modal file
 * dialog to ExportCsv, which emits Exported on success and reopens the dialog on failure.
 * CurrentLayout and ApplyLayout read and restore the window and splitter sizes.
 */
#include "ui/stats/answer_report_window.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <span>
#include <utility>

#include "ui/stats/report_parts.h"

namespace lumiread {
namespace {

constexpr size_t kChartDays = 30;
constexpr int kWidth = 960;

}  // namespace

// A null journal gives the "not saved this run" text. A journal with nothing set aside gives an
// empty string, which callers treat as "no notice".
QString HistoryNotice(const AnswerJournal* journal) {
  if (journal == nullptr) {
    return QObject::tr("История ответов недоступна: ответы этого запуска показаны, но не сохраняются.");
  }
  const std::optional<SetAsideJournal>& aside = journal->set_aside();
  if (!aside) return {};
  QString reason;
  switch (aside->reason) {
    case HistoryErrorCode::kOtherVersion:
      reason = QObject::tr("записан другой версией программы");
      break;
    case HistoryErrorCode::kNotJournal:
      reason = QObject::tr("не является историей ответов");
      break;
    // Any reason other than the two named ones is described as a damaged file.
    default:
      reason = QObject::tr("повреждён");
      break;
  }
  return QObject::tr(
             "Файл истории ответов %1; он сохранён как %2, ответы до повреждения перенесены в новую историю.")
      .arg(reason, QString::fromStdString(aside->kept_as));
}

AnswerReportWindow::AnswerReportWindow(QWidget* parent, char csv_separator)
    : QDialog(parent),
      csv_separator_(csv_separator),
      notice_(new QLabel(this)),
      table_(new QTableWidget(this)),
      chart_(new QChart()),
      chart_view_(new QChartView(chart_, this)),  // takes the chart
      splitter_(TableOverChart(this, table_, chart_view_)),
      export_(new QPushButton(tr("Сохранить в CSV..."), this)) {
  setWindowTitle(tr("Статистика"));
  notice_->setTextFormat(Qt::PlainText);  // names files by their paths
  notice_->setWordWrap(true);
  notice_->hide();

  SetUpReportTable(*table_, AnswerReportColumns());

  chart_->setTitle(tr("Верные и неверные ответы по дням (до %1 последних дней)").arg(kChartDays));
  QDialogButtonBox* buttons = CloseAndExportButtons(this, export_);
  connect(export_, &QPushButton::clicked, this, &AnswerReportWindow::ChooseExportFile);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notice_);
  layout->addWidget(splitter_, 1);
  layout->addWidget(buttons);
  // The width is fixed at kWidth and the height comes from the layout's hint. Both are clipped to
  // the screen's available size when a screen is known.
  QSize size(kWidth, sizeHint().height());
  if (screen() != nullptr) size = size.boundedTo(screen()->availableSize());
  resize(size);
}

ReportLayout AnswerReportWindow::CurrentLayout() const {
  const QList<int> sizes = splitter_->sizes();
  // value returns 0 for a missing index, so a splitter without two panes gives zero heights.
  return {width(), height(), sizes.value(0), sizes.value(1)};
}

void AnswerReportWindow::ApplyLayout(const ReportLayout& layout) {
  // A layout kept on a larger screen is made to fit this one.
  QSize size(layout.width, layout.height);
  if (screen() != nullptr) size = size.boundedTo(screen()->availableSize());
  // A stored size smaller than the minimum size hint is ignored in favour of the current size, and
  // each splitter height must reach its minimum before both are applied.
  if (size.width() >= minimumSizeHint().width() && size.height() >= minimumSizeHint().height()) resize(size);
  if (layout.table_height >= kReportTableMinimumHeight && layout.chart_height >= kReportChartMinimumHeight)
    splitter_->setSizes({layout.table_height, layout.chart_height});
}

void AnswerReportWindow::ShowReport(AnswerReport report, const QString& notice) {
  report_ = std::move(report);
  // The "no answers yet" text is used only when there are no exercises and no notice was given. A
  // given notice always wins, and an empty result hides the label.
  const QString text = report_.exercises.empty() && notice.isEmpty() ? tr("Ответов пока нет.") : notice;
  notice_->setText(text);
  notice_->setVisible(!text.isEmpty());

  std::vector<std::vector<std::u16string>> rows;
  for (const ExerciseReport& exercise : report_.exercises) rows.push_back(AnswerReportRow(exercise));
  FillReportTable(*table_, rows);
  // Export is disabled for an empty report, so an empty CSV is never offered.
  export_->setEnabled(!report_.exercises.empty());
  FillChart();
}

void AnswerReportWindow::FillChart() {
  auto* right = new QBarSet(tr("Верно"));
  auto* wrong = new QBarSet(tr("Неверно"));
  QStringList days;
  // most starts at 1, so a chart with no days or only zero counts still gets a value axis from 0
  // to 1.
  int most = 1;
  // The latest days only: more bars than this leave no room for their dates.
  const size_t first = report_.days.size() > kChartDays ? report_.days.size() - kChartDays : 0;
  // For example, 45 days give first = 15, and days 15 to 44 are drawn. With 30 or fewer days,
  // first is 0 and every day is drawn.
  for (const DayReport& day : std::span(report_.days).subspan(first)) {
    *right << day.right;
    *wrong << day.wrong;
    // Each category is the date as dd.mm.yyyy, with the day and month zero-padded to two digits.
    days << QStringLiteral("%1.%2.%3")
                .arg(day.day, 2, 10, QLatin1Char('0'))
                .arg(day.month, 2, 10, QLatin1Char('0'))
                .arg(day.year);
    most = std::max({most, day.right, day.wrong});
  }
  ShowTwoBarSets(*chart_, right, wrong, days, most, false, tr("Ответов"));
}

void AnswerReportWindow::ChooseExportFile() {
  AskForCsvFile(this, tr("Сохранить статистику"), tr("статистика.csv"),
                [this](const QString& path) { ExportCsv(path); });
}

bool AnswerReportWindow::ExportCsv(const QString& path) {
  // On failure, WriteCsvFile has already shown its box, which offers the file dialog again through
  // ChooseExportFile. Exported is emitted only after a successful write.
  if (!WriteCsvFile(this, path, AnswerReportCsv(report_, csv_separator_), [this] { ChooseExportFile(); }))
    return false;
  emit Exported(path);
  return true;
}

}  // namespace lumiread
