#include "ui/player/screenshot_writer.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWebEnginePage>
#include <cstdio>

#include "ui/player/main_frame.h"
#include "ui/views/page_view.h"

namespace lumiread {
namespace {

constexpr int kPollMs = 100;
// Two animation frames after the load: by then the engine has drawn the page.
constexpr char kRequestFrames[] =
    "window.__lumireadPainted = false;"
    "requestAnimationFrame(() => requestAnimationFrame(() => { window.__lumireadPainted = true; }));";

}  // namespace

ScreenshotWriter::ScreenshotWriter(CMainFrame& frame, QString path, int timeoutMs)
    : frame_(frame), path_(std::move(path)) {
  connect(&poll_, &QTimer::timeout, this, &ScreenshotWriter::Check);
  poll_.start(kPollMs);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this,
          [this] { Finish(1, QStringLiteral("no page was shown; no screenshot written")); });
  deadline_.start(timeoutMs);
}

void ScreenshotWriter::Check() {
  if (frame_.documentsCompleted() == 0 || !frame_.isVisible()) return;
  QWebEnginePage* page = frame_.pageView()->htmlView()->page();
  if (!frameRequested_) {
    frameRequested_ = true;
    page->runJavaScript(QString::fromLatin1(kRequestFrames));
    return;
  }
  if (painted_) {
    const QPixmap picture = frame_.grab();
    if (!picture.save(path_, "PNG")) {
      Finish(1, QStringLiteral("cannot write ") + path_);
      return;
    }
    std::printf("%s %dx%d\n", path_.toLocal8Bit().constData(), picture.width(), picture.height());
    std::fflush(stdout);
    Finish(0, {});
    return;
  }
  page->runJavaScript(QStringLiteral("window.__lumireadPainted === true"), [this](const QVariant& v) {
    if (v.toBool()) painted_ = true;  // written on the next tick, after the frame reached the widget
  });
}

void ScreenshotWriter::Finish(int status, const QString& message) {
  poll_.stop();
  deadline_.stop();
  if (!message.isEmpty()) std::fprintf(stderr, "lumiread: %s\n", message.toLocal8Bit().constData());
  QCoreApplication::exit(status);
}

}  // namespace lumiread
