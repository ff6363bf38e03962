#include "ui/views/page_pane.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QToolButton>
#include <QWebEnginePage>
#include <atomic>

#include "app/settings_store.h"
#include "ui/views/scroll_bar_width.h"
#include "ui/web/blank_view.h"

namespace lumiread {
namespace {

// Page browsers are named "Ie1", "Ie2"... in creation order.
std::atomic<int> browser_counter{0};

QRect ToQRect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// How many display frames the stage draws under the browser once its player is ready: its
// first ones on screen take the engine longer than later ones, up to about the sixth.
constexpr int kStageFramesDrawnOnce = 6;

// The speaker button: big enough for a child's finger, off the page's edge.
constexpr int kSpeakerButtonSize = 48;
constexpr int kSpeakerButtonMargin = 8;

// A page that always scrolls: the engine's bar is the window's width less the page's.
constexpr char kScrollProbeHtml[] =
    "<html><body style='margin:0;height:4000px'>"
    "<input id=w value=''>"
    "<script>document.getElementById('w').value ="
    " String(window.innerWidth - document.documentElement.clientWidth);</script>"
    "</body></html>";

}  // namespace

PagePane::PagePane(const SettingsStore& book_info, int hold_seconds, QWidget* parent)
    : QWidget(parent),
      vscroll_(book_info.GetBool(u"vscroll", true)),
      html_(new HtmlView(this)),
      stage_(new MovieStage(3, this)),
      main_(stage_->window(0)),
      left_button_(stage_->window(1)),
      right_button_(stage_->window(2)),
      speaker_button_(new QToolButton(this)),
      scroll_bar_width_(ScrollBarMeasurement::kFallbackWidth) {
  gesture_.SetHoldSeconds(hold_seconds);
  html_->setObjectName(QStringLiteral("Ie%1").arg(++browser_counter));
  for (MovieWindow* movie : movies()) movie->setObjectName(QStringLiteral("swf"));
  stage_->hide();
  speaker_button_->setObjectName(QStringLiteral("speaker"));
  speaker_button_->setFocusPolicy(Qt::NoFocus);
  speaker_button_->hide();
  clock_.start();
  connect(stage_, &MovieStage::Prepared, this, &PagePane::DrawStageOnce);
  connect(stage_, &MovieStage::DisplayFramesRun, this, &PagePane::EndDrawingOnce);
  // The browser and the movies cover the pane, so the gesture watches the presses of
  // every widget inside it.
  qApp->installEventFilter(this);
  if (!vscroll_) MeasureScrollBar();
}

PagePane::~PagePane() { qApp->removeEventFilter(this); }

void PagePane::SetMovieLoader(const MovieWindow::ContentLoader& loader) { stage_->SetContentLoader(loader); }

bool PagePane::ShowsHtml() const { return html_->isVisible(); }

void PagePane::FocusPage() {
  if (ShowsHtml()) {
    html_->setFocus();
  } else {
    main_->Focus();
  }
}

void PagePane::DrawStageOnce() {
  // A web view's first display frames on screen take about twice as long as its later ones: the
  // stage has them drawn while the browser covers it, out of the reach of focus, so that the
  // first movie page shows as fast as later ones. Its player is ready: a stage on screen while
  // the player is readied makes the first movie page slower instead.
  if (!stage_->isHidden() || !BrowserCoversStage()) return;
  drawing_once_ = true;
  stage_->setEnabled(false);
  stage_->stackUnder(html_);
  stage_->show();
  stage_->ReportDisplayFrames(kStageFramesDrawnOnce);
}

bool PagePane::BrowserCoversStage() const { return ShowsHtml() && html_->geometry().contains(rect()); }

void PagePane::EndDrawingOnce() {
  if (!drawing_once_) return;
  drawing_once_ = false;
  stage_->setEnabled(true);
  if (ShowsHtml()) stage_->hide();
}

bool PagePane::RepairBlankPage() { return ShowsHtml() && RepairIfBlank(html_); }

void PagePane::LoadMainMovie(const std::string& name, const std::string& flashvars) {
  main_->LoadMovie(name, flashvars);
}

void PagePane::LoadLeftButtonMovie(const std::string& name, const std::string& flashvars) {
  left_button_->LoadMovie(name, flashvars);
}

void PagePane::LoadRightButtonMovie(const std::string& name, const std::string& flashvars) {
  right_button_->LoadMovie(name, flashvars);
}

void PagePane::SetButtonLayout(bool buttons) {
  if (buttons == buttons_) return;
  buttons_ = buttons;
  Layout();
}

void PagePane::ShowMovie() {
  setUpdatesEnabled(false);
  drawing_once_ = false;
  stage_->setEnabled(true);
  html_->hide();
  left_button_->SetVisible(buttons_);
  right_button_->SetVisible(buttons_);
  stage_->show();
  setUpdatesEnabled(true);
  emit PageShown(false);
}

void PagePane::ShowHtml() {
  setUpdatesEnabled(false);
  EndDrawingOnce();
  stage_->hide();
  html_->show();
  setUpdatesEnabled(true);
  emit PageShown(true);
}

void PagePane::StopMainMovie() {
  main_->Stop();
  // Button movies belong to the movie page too; they must not play behind an HTML page.
  left_button_->Stop();
  right_button_->Stop();
}

bool PagePane::NavigateHtml(const std::string& path) { return html_->OpenRunFile(path); }

void PagePane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void PagePane::Layout() {
  const PageViewLayout layout =
      LayoutPageView({width(), height()}, buttons_, aspect_, vscroll_, scroll_bar_width_);
  html_->setGeometry(ToQRect(layout.browser));
  stage_->setGeometry(rect());
  if (drawing_once_ && !BrowserCoversStage()) EndDrawingOnce();
  main_->SetGeometry(ToQRect(layout.main));
  left_button_->SetGeometry(ToQRect(layout.left_button));
  right_button_->SetGeometry(ToQRect(layout.right_button));
  speaker_button_->setGeometry(
      layout.browser.x + layout.browser.width - scroll_bar_width_ - kSpeakerButtonMargin - kSpeakerButtonSize,
      layout.browser.y + kSpeakerButtonMargin, kSpeakerButtonSize, kSpeakerButtonSize);
}

void PagePane::MeasureScrollBar() {
  auto* probe = new HtmlView(this);
  probe->setObjectName(QStringLiteral("ie"));
  probe->setAttribute(Qt::WA_DontShowOnScreen);
  probe->resize(ScrollBarMeasurement::kProbeSize.width, ScrollBarMeasurement::kProbeSize.height);
  probe->show();
  connect(probe, &QWebEngineView::loadFinished, this, [this, probe] {
    probe->GetElementValue(u"w", [this, probe](std::u16string value) {
      bool ok = false;
      const int width = QString::fromStdU16String(value).toInt(&ok);
      if (ok && width >= 0 && width < ScrollBarMeasurement::kProbeSize.width) {
        scroll_bar_width_ = width;
        Layout();
      }
      probe->deleteLater();
    });
  });
  probe->setHtml(QString::fromLatin1(kScrollProbeHtml));
}

bool PagePane::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (widget == nullptr || mouse->button() != Qt::LeftButton || (widget != this && !isAncestorOf(widget))) {
    return false;
  }
  // A press the child ignores travels on to its parents: count it once.
  if (mouse->timestamp() == last_button_time_ && type == last_button_type_) return false;
  last_button_time_ = mouse->timestamp();
  last_button_type_ = type;
  const QPoint p = mapFromGlobal(mouse->globalPosition().toPoint());
  if (gesture_.OnButton(p.x(), p.y(), {width(), height()}, clock_.elapsed() / 1000))
    emit HiddenMenuRequested();
  return false;
}

}  // namespace lumiread
