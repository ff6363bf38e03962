#include "ui/stats/answer_report_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <span>
#include <utility>

#include "folders/whole_file.h"
#include "ui/report/file_dialog.h"

namespace lumiread {
namespace {

constexpr size_t kChartDays = 30;
// The chart needs this much height for its title, the bars, the dates and the legend.
constexpr int kChartMinimumHeight = 380;
constexpr int kTableMinimumHeight = 120;
constexpr int kWidth = 960;
constexpr int kTableHeight = 200;
// More days than this turn their dates upright, or they would not fit under their bars.
constexpr int kLevelDates = 8;

}  // namespace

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
      splitter_(new QSplitter(Qt::Vertical, this)),
      export_(new QPushButton(tr("Сохранить в CSV..."), this)) {
  setWindowTitle(tr("Статистика"));
  notice_->setTextFormat(Qt::PlainText);  // names files by their paths
  notice_->setWordWrap(true);
  notice_->hide();

  const std::vector<std::u16string> columns = AnswerReportColumns();
  table_->setColumnCount(static_cast<int>(columns.size()));
  QStringList labels;
  for (const std::u16string& column : columns) labels << QString::fromStdU16String(column);
  table_->setHorizontalHeaderLabels(labels);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);

  chart_->setTitle(tr("Верные и неверные ответы по дням (до %1 последних дней)").arg(kChartDays));
  chart_->legend()->setAlignment(Qt::AlignBottom);
  chart_view_->setRenderHint(QPainter::Antialiasing);
  chart_view_->setMinimumHeight(kChartMinimumHeight);
  table_->setMinimumHeight(kTableMinimumHeight);

  // Neither part can be dragged away to a strip.
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(8);
  splitter_->addWidget(table_);
  splitter_->addWidget(chart_view_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kTableHeight, kChartMinimumHeight + 60});

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->addButton(export_, QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(export_, &QPushButton::clicked, this, &AnswerReportWindow::ChooseExportFile);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notice_);
  layout->addWidget(splitter_, 1);
  layout->addWidget(buttons);
  QSize size(kWidth, sizeHint().height());
  if (screen() != nullptr) size = size.boundedTo(screen()->availableSize());
  resize(size);
}

ReportLayout AnswerReportWindow::CurrentLayout() const {
  const QList<int> sizes = splitter_->sizes();
  return {width(), height(), sizes.value(0), sizes.value(1)};
}

void AnswerReportWindow::ApplyLayout(const ReportLayout& layout) {
  // A layout kept on a larger screen is made to fit this one.
  QSize size(layout.width, layout.height);
  if (screen() != nullptr) size = size.boundedTo(screen()->availableSize());
  if (size.width() >= minimumSizeHint().width() && size.height() >= minimumSizeHint().height()) resize(size);
  if (layout.table_height >= kTableMinimumHeight && layout.chart_height >= kChartMinimumHeight)
    splitter_->setSizes({layout.table_height, layout.chart_height});
}

void AnswerReportWindow::ShowReport(AnswerReport report, const QString& notice) {
  report_ = std::move(report);
  const QString text = report_.exercises.empty() && notice.isEmpty() ? tr("Ответов пока нет.") : notice;
  notice_->setText(text);
  notice_->setVisible(!text.isEmpty());

  table_->setRowCount(static_cast<int>(report_.exercises.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const std::vector<std::u16string> fields = AnswerReportRow(report_.exercises[static_cast<size_t>(row)]);
    for (int column = 0; column < static_cast<int>(fields.size()); ++column) {
      table_->setItem(row, column,
                      new QTableWidgetItem(QString::fromStdU16String(fields[static_cast<size_t>(column)])));
    }
  }
  table_->resizeColumnsToContents();
  export_->setEnabled(!report_.exercises.empty());
  FillChart();
}

void AnswerReportWindow::FillChart() {
  chart_->removeAllSeries();
  for (QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }
  auto* right = new QBarSet(tr("Верно"));
  auto* wrong = new QBarSet(tr("Неверно"));
  right->setColor(QColor(0x4C, 0xAF, 0x50));
  wrong->setColor(QColor(0xE5, 0x39, 0x35));
  QStringList days;
  int most = 1;
  // The latest days only: more bars than this leave no room for their dates.
  const size_t first = report_.days.size() > kChartDays ? report_.days.size() - kChartDays : 0;
  for (const DayReport& day : std::span(report_.days).subspan(first)) {
    *right << day.right;
    *wrong << day.wrong;
    days << QStringLiteral("%1.%2.%3")
                .arg(day.day, 2, 10, QLatin1Char('0'))
                .arg(day.month, 2, 10, QLatin1Char('0'))
                .arg(day.year);
    most = std::max({most, day.right, day.wrong});
  }
  auto* series = new QBarSeries();
  series->append(right);
  series->append(wrong);
  chart_->addSeries(series);
  auto* day_axis = new QBarCategoryAxis();
  day_axis->append(days);
  day_axis->setLabelsAngle(days.size() > kLevelDates ? -90 : 0);
  chart_->addAxis(day_axis, Qt::AlignBottom);
  series->attachAxis(day_axis);
  auto* count_axis = new QValueAxis();
  count_axis->setRange(0, most);
  count_axis->setLabelFormat(QStringLiteral("%d"));
  count_axis->setTickCount(std::min(most, 10) + 1);
  count_axis->setTitleText(tr("Ответов"));
  chart_->addAxis(count_axis, Qt::AlignLeft);
  series->attachAxis(count_axis);
}

void AnswerReportWindow::ChooseExportFile() {
  QFileDialog* dialog =
      NewFileDialog(this, tr("Сохранить статистику"), QDir(DocumentsFolder()).filePath(tr("статистика.csv")),
                    tr("CSV (*.csv)"), FileDialogMode::kSave, QStringLiteral("csv"));
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { ExportCsv(path); });
  dialog->open();
}

bool AnswerReportWindow::ExportCsv(const QString& path) {
  const std::string csv = AnswerReportCsv(report_, csv_separator_);
  FoldersError error = FoldersError::kNone;
  if (WriteWholeFile(path.toStdString(), csv.data(), csv.size(), &error)) {
    emit Exported(path);
    return true;
  }
  QString reason;
  switch (error) {
    case FoldersError::kNoMemory:
      reason = tr("не хватило памяти");
      break;
    case FoldersError::kNotRegularFile:
      reason = tr("под этим именем уже есть папка или особый файл");
      break;
    default:
      reason = tr("нет доступа к папке или на диске нет места");
      break;
  }
  // Said where it was tried, and the dialog offered again: another folder may take it.
  OfferAnotherPlace(this, windowTitle(), tr("Файл %1 не записан: %2.").arg(path, reason),
                    [this] { ChooseExportFile(); });
  return false;
}

}  // namespace lumiread
