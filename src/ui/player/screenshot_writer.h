// Headless use: once the main window shows its first page, loaded and painted (for a movie
// page: its movie window painted and given a moment to show the first frame), a PNG of the
// window (--screenshot) or a PDF of the page as it prints (--pdf) is written and the event
// loop ends.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace lumiread {

class MainWindow;

enum class ShotFormat { kPicture, kPdf };

class ScreenshotWriter : public QObject {
  Q_OBJECT

 public:
  // Ends the event loop with 0 after writing path (and printing on standard output "PATH WxH",
  // the window's size, for a picture, "PATH" for a PDF), or with 1 and a message on standard
  // error when no page was painted within timeout_ms or the file cannot be written.
  ScreenshotWriter(MainWindow& window, QString path, int timeout_ms,
                   ShotFormat format = ShotFormat::kPicture);

 private:
  void Check();
  void WritePicture();
  // The page controller's print path to a PDF file: an HTML page's text stays text.
  void WritePdf();
  void Finish(int status, const QString& message);

  MainWindow& window_;
  QString path_;
  ShotFormat format_;
  QTimer poll_;
  QTimer deadline_;
  bool painted_ = false;
  bool writing_ = false;            // the PDF is being printed
  bool movie_frame_shown_ = false;  // the main movie window's FrameShown came
};

}  // namespace lumiread
