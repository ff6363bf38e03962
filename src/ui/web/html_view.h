// The page pane's browser: shows the book's HTML pages from the run folder, asks its
// address filter about every address a page is about to open (the filter may take it, and
// the page then stays), signals completed loads, reads element values and filters input.
#pragma once

#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <string>

namespace lumiread {

class HtmlInputFilter;

class HtmlView : public QWebEngineView {
  Q_OBJECT

 public:
  // Asked, synchronously, about every address before the view opens it: the address as
  // the page wrote it (an address in the run folder resolved); true takes it, and the view
  // does not open it.
  using AddressFilter = std::function<bool(const std::u16string& address)>;

  explicit HtmlView(QWidget* parent = nullptr);
  ~HtmlView() override;

  void SetAddressFilter(AddressFilter filter) { address_filter_ = std::move(filter); }

  // Opens a file of the run folder; false (nothing opened) for a path outside it.
  bool OpenRunFile(const std::string& path);

  // Calls back with the value of the first element of the current document whose id or name
  // is name: the current value of an input, textarea or select (as typed or set by script),
  // else the value attribute read from the element's HTML text; empty when there is no such
  // element or value. Asynchronous; not called when the view goes away first.
  void GetElementValue(const std::u16string& name, std::function<void(std::u16string)> callback);

 signals:
  // A main-frame load succeeded or failed (a stopped load completes nothing); always
  // followed by DocumentCompleted.
  void NavigationCompleted();
  void DocumentCompleted();
  // The page asked to move steps places through the reader's page history (history.back(): -1).
  void HistoryAsked(int steps);

 protected:
  bool event(QEvent* event) override;

 private:
  class Page;

  // Offers an address the page script stopped; loads it when the filter declines.
  void OfferStoppedAddress(const QString& address);
  // The filter's answer for an address the engine is about to open.
  bool FilterTakes(const QString& address);
  void WatchInputWidgets();
  // The page the view opened has not completed in time: its renderer may be stuck in the
  // previous page's script. The renderer is ended, and OnRendererGone follows.
  void OnLoadStuck();
  // The renderer ended (crashed, killed, ended for a stuck page): the page being opened, or
  // else the page shown, opens again in a new one, once for each page the view is asked to open.
  void OnRendererGone();

  AddressFilter address_filter_;
  HtmlInputFilter* input_filter_;
  Page* page_;
  // Set while the view opens an address the filter declined, so it is not offered twice.
  bool opening_declined_ = false;
  // The run-folder page OpenRunFile asked for, until it completes; and the time it is given.
  QUrl opening_;
  QTimer stuck_load_timer_;
  // The page OnLoadStuck ended the renderer of, to open again when it is gone (the end of
  // the load clears opening_ first).
  QUrl stuck_;
  // The page OpenRunFile asked for last has been opened again after losing its renderer.
  bool reopened_ = false;
};

}  // namespace lumiread
