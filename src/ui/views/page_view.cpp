/*
 * Builds one page browser and three movie windows as children of the pane, places them with
 * LayoutPageView whenever the size or the button layout changes, and hides or shows them for HTML
 * and movie pages. The browser's navigation events and the corner gesture go to owner_ as frame
 * commands. An application-wide event filter feeds every left-button press and release inside the
 * pane to the gesture. With "vscroll" off, a hidden probe browser measures the scroll-bar width
 * once and the layout is redone with it.
 */
#include "ui/views/page_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <atomic>

#include "app/settings_store.h"
#include "ui/model/scroll_bar_width.h"
#include "ui/views/frame_command.h"

namespace lumiread {
namespace {

// Page browsers are named "Ie1", "Ie2"... in creation order.
std::atomic<int> browserCounter{0};

QRect ToQRect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// A page that always scrolls: the engine's bar is the window's width less the page's.
constexpr char kScrollProbeHtml[] =
    "<html><body style='margin:0;height:4000px'>"
    "<input id=w value=''>"
    "<script>document.getElementById('w').value ="
    " String(window.innerWidth - document.documentElement.clientWidth);</script>"
    "</body></html>";

}  // namespace

CPageView::CPageView(const SettingsStore& bookInfo, QWidget* parent)
    : QWidget(parent),
      vscroll_(bookInfo.GetBool(u"vscroll", true)),
      html_(new CLmHtmlView(this)),
      main_(new CMovieWindow(this)),
      leftButton_(new CMovieWindow(this)),
      rightButton_(new CMovieWindow(this)),
      scrollBarWidth_(ScrollBarMeasurement::kFallbackWidth) {
  // The pre-increment names the first pane's browser "Ie1", the next "Ie2".
  html_->setObjectName(QStringLiteral("Ie%1").arg(++browserCounter));
  // Routes the browser's events to NavigationCompleted, DocumentCompleted and BeforeNavigation
  // below.
  html_->SetNotifyTarget(this);
  for (CMovieWindow* movie : {main_, leftButton_, rightButton_}) {
    movie->setObjectName(QStringLiteral("swf"));
    // The movies stay hidden until ShowMovie.
    movie->hide();
  }
  // Gesture times are counted from here.
  clock_.start();
  // The browser and the movies cover the pane, so the gesture watches the presses of
  // every widget inside it.
  qApp->installEventFilter(this);
  // Only without "vscroll" does the width enter the layout, so only then is it measured.
  if (!vscroll_) MeasureScrollBar();
}

CPageView::~CPageView() { qApp->removeEventFilter(this); }

void CPageView::SetMovieHandlers(CMovieWindow::ContentLoader loader, CMovieWindow::CommandHandler commands,
                                 CMovieWindow::AddressHandler addresses) {
  // All three windows get the same loader and handlers.
  for (CMovieWindow* movie : {main_, leftButton_, rightButton_}) {
    movie->SetContentLoader(loader);
    movie->SetCommandHandler(commands);
    movie->SetAddressHandler(addresses);
  }
}

bool CPageView::ShowsHtml() const { return html_->isVisible(); }

void CPageView::LoadMainMovie(const std::string& name, const std::string& flashvars) {
  main_->LoadMovie(name, flashvars);
}

void CPageView::LoadLeftButtonMovie(const std::string& name, const std::string& flashvars) {
  leftButton_->LoadMovie(name, flashvars);
}

void CPageView::LoadRightButtonMovie(const std::string& name, const std::string& flashvars) {
  rightButton_->LoadMovie(name, flashvars);
}

void CPageView::SetButtonLayout(bool buttons) {
  // An unchanged layout skips the relayout.
  if (buttons == buttons_) return;
  buttons_ = buttons;
  Layout();
}

void CPageView::ShowMovie() {
  // Painting waits until the switch is complete, so no frame shows both or neither.
  setUpdatesEnabled(false);
  html_->hide();
  main_->show();
  // The side movies show only on pages with buttons; without them their width is zero anyway.
  leftButton_->setVisible(buttons_);
  rightButton_->setVisible(buttons_);
  setUpdatesEnabled(true);
}

void CPageView::ShowHtml() {
  setUpdatesEnabled(false);
  for (CMovieWindow* movie : {main_, leftButton_, rightButton_}) movie->hide();
  html_->show();
  setUpdatesEnabled(true);
}

void CPageView::StopMainMovie() {
  main_->Stop();
  // Button movies belong to the movie page too; they must not play behind an HTML page.
  leftButton_->Stop();
  rightButton_->Stop();
}

bool CPageView::NavigateHtml(const std::string& path) { return html_->OpenRunFile(path); }

void CPageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Every geometry comes from the pane's size, so each resize redoes them all.
  Layout();
}

void CPageView::Layout() {
  const PageViewLayout layout =
      LayoutPageView({width(), height()}, buttons_, aspect_, vscroll_, scrollBarWidth_);
  html_->setGeometry(ToQRect(layout.browser));
  main_->setGeometry(ToQRect(layout.main));
  leftButton_->setGeometry(ToQRect(layout.leftButton));
  rightButton_->setGeometry(ToQRect(layout.rightButton));
}

void CPageView::MeasureScrollBar() {
  auto* probe = new CLmHtmlView(this);
  probe->setObjectName(QStringLiteral("ie"));
  // Shown but never drawn on screen, so the engine still lays the probe page out at kProbeSize.
  probe->setAttribute(Qt::WA_DontShowOnScreen);
  probe->resize(ScrollBarMeasurement::kProbeSize.width, ScrollBarMeasurement::kProbeSize.height);
  probe->show();
  // The script fills "w" while the page loads, so the value is read once loading finishes.
  connect(probe, &QWebEngineView::loadFinished, this, [this, probe] {
    probe->GetElementValue(u"w", [this, probe](std::u16string value) {
      bool ok = false;
      const int width = QString::fromStdU16String(value).toInt(&ok);
      // Only 0 to one less than the probe width is taken: "17" sets 17 and relays out; anything
      // else keeps kFallbackWidth.
      if (ok && width >= 0 && width < ScrollBarMeasurement::kProbeSize.width) {
        scrollBarWidth_ = width;
        Layout();
      }
      // The probe goes whatever the reading gave; deleteLater because this runs inside its own
      // callback.
      probe->deleteLater();
    });
  });
  probe->setHtml(QString::fromLatin1(kScrollProbeHtml));
}

bool CPageView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // Only left-button events on the pane or a widget inside it reach the gesture.
  if (widget == nullptr || mouse->button() != Qt::LeftButton || (widget != this && !isAncestorOf(widget))) {
    return false;
  }
  // A press the child ignores travels on to its parents: count it once.
  if (mouse->timestamp() == lastButtonTime_ && type == lastButtonType_) return false;
  lastButtonTime_ = mouse->timestamp();
  lastButtonType_ = type;
  // The gesture checks corners of the pane, so the position is mapped into pane coordinates; time
  // is passed in whole seconds.
  const QPoint p = mapFromGlobal(mouse->globalPosition().toPoint());
  if (gesture_.OnButton(p.x(), p.y(), {width(), height()}, clock_.elapsed() / 1000)) {
    PostFrameCommand(owner_, FrameCmd::kToggleHiddenMenu);
  }
  // Always false: the gesture only watches, and the press still reaches its widget.
  return false;
}

void CPageView::NavigationCompleted() { PostFrameCommand(owner_, FrameCmd::kNavigationCompleted); }

void CPageView::DocumentCompleted() { PostFrameCommand(owner_, FrameCmd::kDocumentCompleted); }

bool CPageView::BeforeNavigation(const std::u16string& address) {
  return SendFrameCommand(owner_, FrameCmd::kBeforeNavigate, address);
}

}  // namespace lumiread
