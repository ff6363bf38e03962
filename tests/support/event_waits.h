// Waits of the window tests and benchmarks: each runs the event loop until what it waits for
// is told by a signal, a paint of the engine's widget or the page's own animation frame, so a
// wait ends as soon as its cause arrives (a loop that sleeps between checks would measure its
// own sleeps).
#pragma once

#include <QColor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumiread::testing {

// Runs the event loop until done() holds, asking again whenever one of the watched signals
// arrives; false when the time is up first.
class SignalWait {
 public:
  SignalWait() = default;
  SignalWait(const SignalWait&) = delete;
  SignalWait& operator=(const SignalWait&) = delete;
  ~SignalWait() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  }

  template <typename Sender, typename Signal>
  SignalWait& On(const Sender* sender, Signal signal) {
    connections_.push_back(QObject::connect(sender, signal, &loop_, [this] { Check(); }));
    return *this;
  }
  // Also asks after watched has taken an event of this type (a window shown, say).
  SignalWait& OnEvent(QObject* watched, QEvent::Type type) {
    watched->installEventFilter(&events_);
    events_.types.push_back(type);
    return *this;
  }

  // Asks again now: for causes that come as callbacks rather than signals.
  void Notify() { Check(); }

  bool Until(std::function<bool()> done, int timeout_ms) {
    if (done()) return true;
    done_ = std::move(done);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop_, &QEventLoop::quit);
    deadline.start(timeout_ms);
    loop_.exec();
    const bool held = done_();
    done_ = nullptr;
    return held;
  }

 private:
  void Check() {
    if (done_ && done_()) loop_.quit();
  }

  // Queues a check: the event is not yet handled while the filter sees it.
  class EventFilter : public QObject {
   public:
    explicit EventFilter(SignalWait* wait) : wait_(wait) {}
    bool eventFilter(QObject*, QEvent* event) override {
      for (QEvent::Type type : types) {
        if (event->type() == type) QTimer::singleShot(0, this, [this] { wait_->Check(); });
      }
      return false;
    }
    std::vector<QEvent::Type> types;

   private:
    SignalWait* wait_;
  };

  QEventLoop loop_;
  EventFilter events_{this};
  std::function<bool()> done_;
  std::vector<QMetaObject::Connection> connections_;
};

// Runs the event loop until window is the active window (a window's own keys work there only);
// false when the time is up first.
inline bool WaitUntilActive(QWidget* window, int timeout_ms) {
  return SignalWait()
      .On(qApp, &QGuiApplication::focusWindowChanged)
      .Until([window] { return window->isActiveWindow(); }, timeout_ms);
}

// Runs the event loop until the shown widget's window is exposed (drawn on the screen); false
// when the time is up first.
inline bool WaitUntilExposed(QWidget& widget, int timeout_ms) {
  QWindow* window = widget.windowHandle();
  if (window == nullptr) return false;
  return SignalWait()
      .OnEvent(window, QEvent::Expose)
      .Until([window] { return window->isExposed(); }, timeout_ms);
}

// Runs the event loop for ms milliseconds, for checks that something does not happen within
// a time: the thread handles every event meanwhile instead of sleeping between batches.
inline void RunEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until the page answers expression (runJavaScript's callback); its value,
// or nothing when the time is up first. A promise is not awaited. Called from a loop nested in
// one that handled the page's load as it finished (a dialog's loop running the test's checks),
// the answer was seen to arrive only once this loop had ended: take such answers in that loop.
inline std::optional<QVariant> EvaluateScript(QWebEnginePage* page, const QString& expression,
                                              int timeout_ms) {
  struct Answer {
    std::optional<QVariant> value;
    QEventLoop* loop = nullptr;
  };
  auto answer = std::make_shared<Answer>();
  QEventLoop loop;
  answer->loop = &loop;
  page->runJavaScript(expression, [answer](const QVariant& value) {
    answer->value = value;
    if (answer->loop != nullptr) answer->loop->quit();
  });
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  if (!answer->value) loop.exec();
  answer->loop = nullptr;  // a late answer finds no loop
  return answer->value;
}

// Runs the event loop until the page has run count animation frames from now: the chain of
// requestAnimationFrame callbacks is the page's own, and each answer asks again at once.
inline bool WaitForAnimationFrames(QWebEnginePage* page, int count, int timeout_ms) {
  page->runJavaScript(QStringLiteral("window.__lumireadFrames = 0; (function tick() { if "
                                     "(++window.__lumireadFrames < %1) requestAnimationFrame(tick); })();")
                          .arg(count + 1));
  QEventLoop loop;
  bool done = false;
  auto alive = std::make_shared<bool>(true);
  std::function<void()> ask = [&, alive] {
    page->runJavaScript(QStringLiteral("window.__lumireadFrames"), [&, alive](const QVariant& frames) {
      if (!*alive) return;
      if (frames.toInt() > count) {
        done = true;
        loop.quit();
      } else {
        ask();
      }
    });
  };
  ask();
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  if (!done) loop.exec();
  *alive = false;
  return done;
}

// Runs the event loop until widget shows colour at point: checked now and after each paint of
// the engine's widgets below it (a new frame of the page). seen gets the last colour read.
inline bool WaitForColour(QWidget* widget, QPoint point, QColor colour, int timeout_ms,
                          QColor* seen = nullptr) {
  QColor last;
  const auto shows = [&] {
    last = widget->grab().toImage().pixelColor(point);
    return last == colour;
  };
  bool done = shows();
  if (!done) {
    QEventLoop loop;
    QTimer check;  // a paint only schedules the check: grab() paints too
    check.setSingleShot(true);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (shows()) {
        done = true;
        loop.quit();
      }
    });
    class PaintFilter : public QObject {
     public:
      explicit PaintFilter(QTimer* check) : check_(check) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !check_->isActive()) check_->start(0);
        return false;
      }

     private:
      QTimer* check_;
    } filter(&check);
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* child : children) child->installEventFilter(&filter);
    widget->installEventFilter(&filter);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    loop.exec();
    widget->removeEventFilter(&filter);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->removeEventFilter(&filter);
  }
  if (seen != nullptr) *seen = last;
  return done;
}

}  // namespace lumiread::testing
