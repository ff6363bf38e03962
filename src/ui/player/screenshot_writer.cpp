#include "ui/player/screenshot_writer.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPrinter>
#include <QWebEnginePage>
#include <cstdio>
#include <memory>

#include "session/book_session.h"
#include "ui/movie/movie_window.h"
#include "ui/page/page_controller.h"
#include "ui/player/main_window.h"
#include "ui/views/page_pane.h"

namespace lumiread {
namespace {

constexpr int kPollMs = 100;
// Two animation frames after the document's load: by then the engine has drawn it. Asked
// anew in every document, since a page may still be replacing its first one.
constexpr char kPaintedYet[] =
    "if (window.__lumireadPainted === undefined) {"
    "  window.__lumireadPainted = false;"
    "  requestAnimationFrame(() => requestAnimationFrame(() => { window.__lumireadPainted = true; }));"
    "}"
    "window.__lumireadPainted === true";

}  // namespace

ScreenshotWriter::ScreenshotWriter(MainWindow& window, QString path, int timeout_ms, ShotFormat format)
    : window_(window), path_(std::move(path)), format_(format) {
  connect(&poll_, &QTimer::timeout, this, &ScreenshotWriter::Check);
  connect(window_.page_pane()->main_movie(), &MovieWindow::FrameShown, this,
          [this] { movie_frame_shown_ = true; });
  poll_.start(kPollMs);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    Finish(1, format_ == ShotFormat::kPdf ? QStringLiteral("no page was shown; no PDF written")
                                          : QStringLiteral("no page was shown; no screenshot written"));
  });
  deadline_.start(timeout_ms);
}

void ScreenshotWriter::Check() {
  if (writing_ || !window_.isVisible()) return;
  // A movie page is ready when its movie window has shown the first frame; an HTML page when
  // its document is painted.
  MovieWindow* movie = window_.page_pane()->main_movie();
  const bool movie_page = !window_.session().page().is_html_page && movie->IsPlaying();
  if (!movie_page && window_.page().documents_completed() == 0) return;
  QWebEnginePage* page = movie_page ? movie->page() : window_.page_pane()->html_view()->page();
  if (movie_page && !movie_frame_shown_) return;
  if (painted_) {
    if (format_ == ShotFormat::kPdf) {
      WritePdf();
    } else {
      WritePicture();
    }
    return;
  }
  page->runJavaScript(QString::fromLatin1(kPaintedYet), [this](const QVariant& v) {
    if (v.toBool()) painted_ = true;  // written on the next tick, after the frame reached the widget
  });
}

void ScreenshotWriter::WritePicture() {
  const QPixmap picture = window_.grab();
  if (!picture.save(path_, "PNG")) {
    Finish(1, QStringLiteral("cannot write ") + path_);
    return;
  }
  std::printf("%s %dx%d\n", path_.toLocal8Bit().constData(), picture.width(), picture.height());
  std::fflush(stdout);
  Finish(0, {});
}

void ScreenshotWriter::WritePdf() {
  writing_ = true;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path_);
  connect(&window_.page(), &PageController::PagePrinted, this, [this](bool printed) {
    if (!printed) {
      Finish(1, QStringLiteral("cannot write ") + path_);
      return;
    }
    std::printf("%s\n", path_.toLocal8Bit().constData());
    std::fflush(stdout);
    Finish(0, {});
  });
  window_.page().PrintPageTo(std::move(printer));
}

void ScreenshotWriter::Finish(int status, const QString& message) {
  poll_.stop();
  deadline_.stop();
  if (!message.isEmpty()) std::fprintf(stderr, "lumiread: %s\n", message.toLocal8Bit().constData());
  QCoreApplication::exit(status);
}

}  // namespace lumiread
