// The book's help in a window of the player: the help file's table of contents beside its
// pages, which a web view of its own loads from the help file through the player's URL
// scheme (host "help"). Nothing but that scheme is loaded. A book without a help file gets the
// player's own pages in the same window.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/help/chm_help.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace lumiread {

// Pages of the player's own, by their path ("/lumiread/guide.htm"), with their table of contents;
// the first topic's page is the default one.
struct OwnHelpPages {
  std::vector<HelpTopic> contents;
  std::map<std::string, std::string> pages;  // UTF-8 HTML
};

class HelpWindow : public QMainWindow {
  Q_OBJECT

 public:
  HelpWindow(std::unique_ptr<ChmHelp> help, const QString& title, QWidget* parent = nullptr);
  HelpWindow(OwnHelpPages own, const QString& title, QWidget* parent = nullptr);
  ~HelpWindow() override;

  // Shows a page by its path inside the help file ("/html/About.htm"); the default page
  // when empty.
  void ShowPage(const std::string& object_path);

  QTreeWidget* contents_tree() const { return tree_; }
  QWebEngineView* view() const { return view_; }

 signals:
  // A page finished loading (ok false: it could not be loaded).
  void PageLoaded(bool ok);

 private:
  using PageReader = std::function<std::optional<std::string>(std::string_view path, HelpError* error)>;
  HelpWindow(PageReader read, std::vector<HelpTopic> contents, std::string default_page, const QString& title,
             QWidget* parent);
  void FillContents();
  void OnTopicChosen(QTreeWidgetItem* item);

  std::unique_ptr<ChmHelp> help_;  // null for the player's own pages
  OwnHelpPages own_;
  PageReader read_;
  std::vector<HelpTopic> contents_;
  std::string default_page_;
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QWebEngineView* view_ = nullptr;
};

// The address of a help page as the help window's view loads it.
QUrl HelpPageUrl(const std::string& object_path);

}  // namespace lumiread
