// The player's only top-level window: the contents pane beside the page pane (or the page pane
// alone), the menu bar, and the features that act in it, each a controller of its own that
// registers its commands with the window's dispatcher: the layout, the page, marks, statistics,
// help, music, reading aloud, the kiosk, the classroom and the key routing. The window owns the
// panes, the dispatcher and the controllers, and wires the few signals that pass between features.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "ui/commands/command_dispatcher.h"
#include "ui/layout/window_mode.h"
#include "ui/layout/window_setup.h"
#include "ui/player/player_context.h"

class QSplitter;

namespace lumiread {

class ClassroomController;
class ContentView;
class HelpController;
class KeyRouter;
class KioskController;
class MarksController;
class MusicController;
class PageController;
class PagePane;
class ReadAloudController;
class StatsController;
class WindowLayout;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the hidden window for the run; it shows itself after the first page and the start
  // delay. The context must outlive the window.
  explicit MainWindow(PlayerContext& context);
  ~MainWindow() override;

  // The first page: the entry at goto_path when given (false when it names none), else the
  // start page.
  bool OpenFirstPage(const std::u16string& goto_path);
  // The program's own end (a termination request, the elevated copy taking over): the window
  // closes through the normal shutdown, nothing asks for the adults' password (it guards only
  // what a person does at the window), and RunEnded asks the program to end.
  void EndRun();

  BookSession& session() { return context_.session; }
  ContentView* content_view() const { return content_view_; }
  PagePane* page_pane() const { return page_pane_; }
  CommandDispatcher& commands() { return commands_; }
  // The menu as built for the book, with its current marks and labels.
  const Menu& menu() const { return commands_.menu(); }

  WindowLayout& layout() { return *layout_; }
  PageController& page() { return *page_; }
  MarksController& marks() { return *marks_; }
  StatsController& stats() { return *stats_; }
  HelpController& help() { return *help_; }
  KioskController& kiosk() { return *kiosk_; }
  ReadAloudController& read_aloud() { return *read_aloud_; }
  ClassroomController& classroom() { return *classroom_; }

 signals:
  // The run is to end now, whatever the window's state (main ends the event loop).
  void RunEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildPanes();

  PlayerContext& context_;
  const WindowSetup setup_;
  const ChromeDecision chrome_;
  QSplitter* splitter_ = nullptr;
  ContentView* content_view_ = nullptr;
  PagePane* page_pane_ = nullptr;
  CommandDispatcher commands_;
  // Made in this order, each from what the ones before give.
  std::unique_ptr<KioskController> kiosk_;
  std::unique_ptr<WindowLayout> layout_;
  std::unique_ptr<PageController> page_;
  std::unique_ptr<MarksController> marks_;
  std::unique_ptr<HelpController> help_;
  std::unique_ptr<MusicController> music_;
  std::unique_ptr<StatsController> stats_;
  std::unique_ptr<ClassroomController> classroom_;
  std::unique_ptr<KeyRouter> keys_;
  std::unique_ptr<ReadAloudController> read_aloud_;
  bool quitting_ = false;
};

}  // namespace lumiread
