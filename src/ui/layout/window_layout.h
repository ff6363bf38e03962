// The window's layout: the contents pane's width beside the page (the book's modes, the
// reader's drags, the contents commands and the pages' own requests), the chrome and the
// placement on the screens (full screen, the kiosk's frameless window), the hidden menu bar,
// the reader's font level, and the start delay after which the window shows. Page assembly
// asks it through PageFrame.
#pragma once

#include <QFont>
#include <QObject>
#include <QTimer>
#include <functional>

#include "page/page_frame.h"
#include "ui/layout/content_width_model.h"
#include "ui/layout/window_mode.h"

class QMainWindow;
class QSplitter;

namespace lumiread {

class AdultGate;
class CommandDispatcher;
class ContentView;
class PagePane;
class SettingsStore;

class WindowLayout : public QObject, public PageFrame {
  Q_OBJECT

 public:
  struct Settings {
    ChromeDecision chrome;
    bool menu_built = false;   // the window has a menu bar with items
    bool hidden_menu = false;  // BookInfo "hidden-menu"
    int monitor = 0;           // the "/monitor=" option, counted from 1
  };

  // splitter and content_view are null when the page pane is alone. The font level is kept in
  // user_config, saved by save_user_config; revealing a hidden menu waits for gate. Registers
  // the layout's commands.
  WindowLayout(QMainWindow& window, QSplitter* splitter, ContentView* content_view, PagePane& pane,
               const SettingsStore& book_info, const Settings& settings, SettingsStore& user_config,
               std::function<void()> save_user_config, AdultGate& gate, CommandDispatcher& commands);

  // Gives the splitter the contents width the model decides.
  void ApplyContentWidth();
  // The font level as the zoom of the page and the contents tree.
  void ApplyFontLevel();
  // The font level's zoom of the page again: the engine may reset it for a new document.
  void ApplyPageZoom();
  // The frame's client area changed size.
  void OnResized();
  // The gesture or the command: the hidden menu shows (after the adult check) or hides.
  void ToggleHiddenMenu();

  // PageFrame
  void StartDelayTimer(int milliseconds) override { start_delay_timer_.start(milliseconds); }
  void HideContentPane() override;
  void ShowContentPane() override;

  const ContentWidthModel& content_width() const { return content_width_; }
  bool full_screen() const { return full_screen_; }
  int font_level() const { return font_level_; }
  bool menu_bar_shown() const { return menu_bar_.shown(); }

 private:
  void ApplyWindowMode(uint8_t flags);
  // The window mode of the current chrome, when the window shows already (or at once).
  void ApplyCurrentMode();
  // A contents command: its width, then the window mode when the window is visible.
  void ApplyContentCommand();
  void OnContentPaneDragged();
  void SetMenuBarShown(bool shown);

  QMainWindow& window_;
  QSplitter* splitter_;
  ContentView* content_view_;
  PagePane& pane_;
  const SettingsStore& book_info_;
  Settings settings_;
  SettingsStore& user_config_;
  std::function<void()> save_user_config_;
  AdultGate& gate_;
  CommandDispatcher& commands_;
  ContentWidthModel content_width_;
  MenuBarState menu_bar_;
  QFont content_font_;  // the contents tree's font at level 3
  int font_level_ = 3;
  bool full_screen_ = false;
  bool first_show_ = true;

  // One timer per purpose; their periods are in ui/layout/window_timers.h.
  QTimer start_delay_timer_;
  QTimer relayout_timer_;
};

}  // namespace lumiread
