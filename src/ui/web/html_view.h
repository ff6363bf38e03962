// The page view's browser: shows the book's HTML pages from the run folder, tells its
// target about every address a page is about to open (the target may take it, and the
// page then stays), reports completed loads, reads element values and filters input.
#pragma once

#include <QWebEngineView>
#include <functional>
#include <string>

class QWebEngineProfile;

namespace lumiread {

// Stands for the main frame's commands 3, 4 and 5.
class HtmlViewTarget {
 public:
  virtual ~HtmlViewTarget() = default;
  virtual void NavigationCompleted() = 0;
  virtual void DocumentCompleted() = 0;
  // address as the page wrote it (an address in the run folder resolved); true takes
  // it, and the view does not open it.
  virtual bool BeforeNavigation(const std::u16string& address) = 0;
};

// The profile of every book page: off the record, with the run-folder scheme, the
// injected page script and unknown schemes (go://, inner://...) let through to the
// navigation checks. Created on first use; needs the QApplication.
QWebEngineProfile* GetHtmlProfile();

class HtmlInputFilter;

class CLmHtmlView : public QWebEngineView {
  Q_OBJECT

 public:
  explicit CLmHtmlView(QWidget* parent = nullptr);
  ~CLmHtmlView() override;

  void SetNotifyTarget(HtmlViewTarget* target) { target_ = target; }

  // Opens a file of the run folder; false (nothing opened) for a path outside it.
  bool OpenRunFile(const std::string& path);

  // Calls back with the value attribute of the first element of the current document
  // whose id or name is name, read from its HTML text; empty when there is no such
  // element or value. Asynchronous; not called when the view goes away first.
  void GetElementValue(const std::u16string& name, std::function<void(std::u16string)> callback);

 protected:
  bool event(QEvent* event) override;

 private:
  class Page;

  // Offers an address the page script stopped; loads it when the target declines.
  void OfferStoppedAddress(const QString& address);
  // The target's answer for an address the engine is about to open.
  bool TargetTakes(const QString& address);
  void WatchInputWidgets();

  HtmlViewTarget* target_ = nullptr;
  HtmlInputFilter* input_filter_;
  Page* page_;
  // Set while the view opens an address the target declined, so it is not offered twice.
  bool opening_declined_ = false;
};

}  // namespace lumiread
