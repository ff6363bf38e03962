// The title screen's browser: shows one page of the run folder for looking at only. Mouse,
// wheel, keys, touch, pen and drops never reach the page, it takes no focus, and nothing it
// does by itself leads anywhere but to the book's own files.
#pragma once

#include <QUrl>
#include <QWebEngineView>
#include <string>

class QEvent;

namespace lumiread {

// Whether an event on its way to the view or the engine's input widget is dropped.
bool IsSwallowedTitleInput(const QEvent& event);

class TitlePageView : public QWebEngineView {
  Q_OBJECT

 public:
  explicit TitlePageView(QWidget* parent = nullptr);

  // Opens a file of the run folder; false (nothing opened) for a path outside it.
  bool OpenRunFile(const std::string& path);

 signals:
  // The page opened by OpenRunFile loaded or failed to load.
  void DocumentCompleted();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Page;

  // Puts the filter on the view's widgets (the engine replaces its input widget when the
  // page's renderer changes).
  void WatchInputWidgets();

  Page* page_;
  QUrl opening_;  // the page OpenRunFile opened
};

}  // namespace lumiread
