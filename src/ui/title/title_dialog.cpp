#include "ui/title/title_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "redirect/placeholders.h"
#include "text/text_codec.h"
#include "ui/layout/window_timers.h"
#include "ui/movie/movie_stage.h"
#include "ui/title/title_book.h"
#include "ui/title/title_files.h"
#include "ui/title/title_page_view.h"
#include "ui/views/scroll_bar_width.h"
#include "ui/web/blank_view.h"

namespace lumiread {
namespace {

// The buttons show at the latest this long after the content started loading.
constexpr int kLatestShowMs = 2000;

QRect ToQRect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

QFont MakeFont(std::u16string_view face, int pixel_size, bool bold, bool italic) {
  QFont font(QString::fromStdU16String(std::u16string(face)));
  font.setPixelSize(pixel_size);
  font.setWeight(bold ? QFont::ExtraBold : QFont::Thin);
  font.setItalic(italic);
  return font;
}

TitleFacts ScreenFacts() {
  TitleFacts facts;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize area = screen->availableGeometry().size();
    facts.work_area = {area.width(), area.height()};
  }
  // The window manager puts its frame around the window once it is shown: until then its size
  // is not known, and the client area is fitted to the work area.
  facts.frame = {0, 0};
  facts.scroll_bar_width = ScrollBarMeasurement::kFallbackWidth;
  return facts;
}

}  // namespace

TitleDialog::TitleDialog(VfsArchive& archive, const SettingsStore& settings,
                         const std::string& program_folder, std::string run_folder,
                         std::function<void()> install, QWidget* parent)
    : QDialog(parent),
      archive_(archive),
      run_folder_(std::move(run_folder)),
      install_action_(std::move(install)),
      form_(new QWidget(this)) {
  TitleFacts facts = ScreenFacts();
  FindTitleButtons(archive, program_folder, facts);
  layout_ = LayOutTitle(settings, facts);

  setWindowTitle(QString::fromStdU16String(layout_.caption));
  setFixedSize(layout_.client.width, layout_.client.height);
  form_->setGeometry(ToQRect(layout_.content));
  form_->setAutoFillBackground(true);
  if (layout_.mode == TitleMode::kHtml) {
    page_view_ = new TitlePageView(form_);
    page_view_->setGeometry(ToQRect(layout_.browser));
    connect(page_view_, &TitlePageView::DocumentCompleted, this, [this] {
      ShowButtons();
      // The engine may leave a loaded page undrawn: check a few times that it shows.
      blank_checks_left_ = kTitleBlankChecks;
      blank_check_timer_.start();
    });
  } else {
    movie_stage_ = new MovieStage(1, form_);
    movie_stage_->setGeometry(0, 0, layout_.content.width, layout_.content.height);
    movie_ = movie_stage_->window(0);
    // A left click anywhere on the movie starts the book.
    qApp->installEventFilter(this);
  }
  for (const TitleButton& button : layout_.buttons) {
    QPushButton* made = MakeButton(button);
    (button.kind == TitleButtonKind::kStart ? start_ : install_) = made;
  }
  buttons_timer_.setSingleShot(true);
  buttons_timer_.setInterval(kLatestShowMs);
  connect(&buttons_timer_, &QTimer::timeout, this, &TitleDialog::ShowButtons);
  blank_check_timer_.setInterval(kTitleBlankCheckMs);
  connect(&blank_check_timer_, &QTimer::timeout, this, [this] {
    if (--blank_checks_left_ < 0) return blank_check_timer_.stop();
    if (!isMinimized()) RepairIfBlank(page_view_);
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr && form_->isAncestorOf(now)) {
      QMetaObject::invokeMethod(this, &TitleDialog::TakeFocusFromContent, Qt::QueuedConnection);
    }
  });
}

TitleDialog::~TitleDialog() {
  if (movie_ != nullptr) movie_->Stop();
  if (exposed_) WithdrawAll();
}

QPushButton* TitleDialog::MakeButton(const TitleButton& button) {
  const bool start = button.kind == TitleButtonKind::kStart;
  auto* made = new QPushButton(start ? QStringLiteral("Запуск") : QStringLiteral("Установка"), this);
  made->setGeometry(ToQRect(button.rect));
  made->setFont(MakeFont(kTitleButtonFont, kTitleButtonFontSize, true, true));
  made->hide();
  if (start) {
    made->setDefault(true);
    connect(made, &QPushButton::clicked, this, &QDialog::accept);
  } else {
    connect(made, &QPushButton::clicked, this, [this] {
      if (install_action_) install_action_();
    });
  }
  return made;
}

int TitleDialog::Run() {
  setWindowModality(Qt::ApplicationModal);
  setResult(QDialog::Rejected);
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  // Shown before the content loads: a page the engine loaded while its view had never been
  // shown stayed undrawn once the view appeared.
  show();
  activateWindow();
  LoadContent();
  if (!ready_) buttons_timer_.start();
  // Not a dialog-exec loop: inside one, the engine's answers to scripts run from a loop nested
  // deeper (the window tests') stall.
  loop.exec();
  blank_check_timer_.stop();
  hide();
  return result();
}

void TitleDialog::LoadContent() {
  if (movie_ != nullptr) {
    movie_->SetContentLoader([this](std::string_view name) {
      return ReadTitleFile(archive_, layout_.content_folder, name, movie_budget_);
    });
    // A movie that is not there leaves the content area empty; either way the buttons show.
    movie_->LoadMovie(Utf16ToCp1251(layout_.swf), {});
    ShowButtons();
    return;
  }
  if (run_folder_.empty() || layout_.html.empty()) return ShowButtons();
  ExposeFolder(archive_, Utf16ToUtf8(layout_.content_folder), run_folder_, ExposeMode::kContent);
  exposed_ = true;
  const std::string page = run_folder_ + Utf16ToUtf8(layout_.html);
  // A page that is not there leaves the content area empty: nothing to wait for.
  if (!IsExposed(page) || !page_view_->OpenRunFile(page)) ShowButtons();
}

void TitleDialog::ShowButtons() {
  if (ready_) return;
  ready_ = true;
  buttons_timer_.stop();
  if (start_ != nullptr) start_->show();
  if (install_ != nullptr) install_->show();
  TakeFocusFromContent();
  emit ButtonsShown();
}

void TitleDialog::TakeFocusFromContent() {
  if (start_ != nullptr && start_->isVisible()) {
    start_->setFocus(Qt::OtherFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);
  }
}

void TitleDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  for (const TitleLine& line : layout_.lines) {
    painter.setFont(MakeFont(line.font, line.size, line.bold, line.italic));
    painter.setPen(QColor(line.colour.red, line.colour.green, line.colour.blue));
    // A rectangle of no height: the line is centred on y.
    painter.drawText(QRect(0, line.y, width(), 0),
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     QString::fromStdU16String(line.text));
  }
}

void TitleDialog::keyPressEvent(QKeyEvent* event) {
  // Enter starts the book even when "Запуск" is not shown.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return accept();
  QDialog::keyPressEvent(event);
}

bool TitleDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && movie_ != nullptr && watched->isWidgetType() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget == movie_stage_ || movie_stage_->isAncestorOf(widget)) {
      accept();
      return true;
    }
  }
  return false;
}

}  // namespace lumiread
