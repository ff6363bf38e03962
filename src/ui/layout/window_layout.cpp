/*
 * Connects the contents-width model, the window-mode planner, the menu-bar state and the font
 * level to the live Qt window. The constructor registers command handlers and a mark reader with
 * the dispatcher, and wires the timers and the splitter and pane signals. Each handler first
 * updates a model, then applies it through ApplyContentWidth, ApplyFontLevel or ApplyWindowMode.
 * ApplyWindowMode gathers the screens into a WindowModeInput, lets PlanWindowMode decide, and
 * carries out the plan on the window's flags, bars, geometry and show state. Width and mode
 * changes end by refreshing the dispatcher's menu marks, so checked menu items follow the state.
 */
#include "ui/layout/window_layout.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <algorithm>

#include "app/settings_store.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/layout/font_zoom.h"
#include "ui/layout/window_timers.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"

namespace lumiread {
namespace {

Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

WindowLayout::WindowLayout(QMainWindow& window, QSplitter* splitter, ContentView* content_view,
                           PagePane& pane, const SettingsStore& book_info, const Settings& settings,
                           SettingsStore& user_config, std::function<void()> save_user_config,
                           AdultGate& gate, CommandDispatcher& commands)
    : window_(window),
      splitter_(splitter),
      content_view_(content_view),
      pane_(pane),
      book_info_(book_info),
      settings_(settings),
      user_config_(user_config),
      save_user_config_(std::move(save_user_config)),
      gate_(gate),
      commands_(commands),
      content_width_(ContentWidthModelFromBook(book_info)),
      menu_bar_(settings.menu_built, settings.hidden_menu),
      font_level_(StoredFontLevel(user_config)) {
  // This copy is the unscaled base: ApplyFontLevel always scales from it, so repeated level
  // changes never compound the zoom.
  if (content_view_ != nullptr) content_font_ = content_view_->contents_tree()->font();
  // Entering full screen maximises the window first; in both directions ApplyWindowMode then
  // decides bars, geometry and showing from the chosen flag set.
  commands.On(CommandId::kFullScreen, [this] {
    full_screen_ = !full_screen_;
    if (full_screen_) window_.showMaximized();
    ApplyWindowMode(LayoutFlags(full_screen_, settings_.chrome.normal_flags));
  });
  commands.On(CommandId::kHideContent, [this] {
    content_width_.ToggleMode(kContentHidden);
    ApplyContentCommand();
  });
  commands.On(CommandId::kWideContent, [this] {
    content_width_.ToggleMode(kContentWide);
    ApplyContentCommand();
  });
  commands.On(CommandId::kMainContent, [this] {
    content_width_.CycleMode();
    ApplyContentCommand();
  });
  commands.On(CommandId::kHideMenu, [this] { ToggleHiddenMenu(); });
  // The level is written to user_config and saved before it is applied, so it holds at the next
  // start.
  commands.OnEach<FontLevel>([this](const FontLevel& font) {
    font_level_ = font.level;
    user_config_.SetInt(u"font-level", font_level_);
    save_user_config_();
    ApplyFontLevel();
  });
  // The contents mark counts as shown only when a splitter exists, the contents view is visible
  // within the window and its pane has a non-zero width.
  commands.AddMarks([this](MenuMarks& marks) {
    ReadContentMarks(
        content_width_, marks,
        splitter_ != nullptr && content_view_->isVisibleTo(&window_) && splitter_->sizes().value(0) > 0);
    marks.full_screen = full_screen_;
    marks.font_level = font_level_;
  });

  // The start delay fires once and shows the window through ApplyCurrentMode.
  start_delay_timer_.setSingleShot(true);
  connect(&start_delay_timer_, &QTimer::timeout, this, &WindowLayout::ApplyCurrentMode);
  relayout_timer_.setSingleShot(true);
  // Without a splitter the relayout timer has no target. With kRelayoutMs at 0, refresh runs on
  // the next event-loop pass, after the new sizes are set.
  if (splitter_ != nullptr) {
    connect(&relayout_timer_, &QTimer::timeout, splitter_, &QSplitter::refresh);
    // Only the reader's drags count as a new width; the window's own sizes do not.
    connect(splitter_, &QSplitter::splitterMoved, this, &WindowLayout::OnContentPaneDragged);
  }
  // Queued, so the toggle runs after the pane's signal emission has returned rather than inside
  // it.
  connect(&pane_, &PagePane::HiddenMenuRequested, this, &WindowLayout::ToggleHiddenMenu,
          Qt::QueuedConnection);
}

void WindowLayout::ApplyContentWidth() {
  if (splitter_ == nullptr) return;
  const ContentColumn column = content_width_.Column(book_info_.GetBool(u"content", true));
  const QList<int> sizes = splitter_->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  // A minimum wider than the window stands for "no contents column at all".
  content_view_->setVisible(column.minimum <= total || total == 0);
  // The page takes the rest: a width of 250 in a total of 1000 gives {250, 750}; a width above the
  // total leaves the page 0.
  splitter_->setSizes({column.width, std::max(0, total - column.width)});
  // Focus is moved out of a collapsed contents pane so that keys still reach a visible widget.
  if (column.width == 0 && content_view_->isAncestorOf(window_.focusWidget())) pane_.FocusPage();
  relayout_timer_.start(kRelayoutMs);
  commands_.RefreshMarks();
}

void WindowLayout::ApplyPageZoom() { pane_.html_view()->setZoomFactor(FontZoomPercent(font_level_) / 100.0); }

void WindowLayout::ApplyFontLevel() {
  const double zoom = FontZoomPercent(font_level_) / 100.0;
  ApplyPageZoom();
  // The page zoom is applied even when there is no contents view.
  if (content_view_ == nullptr) return;
  QFont font = content_font_;
  // Pixel-sized fonts are rounded and kept at least 1 px; for example, 16 px at 130 % becomes 21.
  // Point-sized fonts scale exactly.
  if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * zoom + 0.5)));
  } else {
    font.setPointSizeF(font.pointSizeF() * zoom);
  }
  content_view_->contents_tree()->setFont(font);
}

void WindowLayout::OnResized() {
  const QWidget* client = window_.centralWidget();
  // The model reports whether the new client size changes the contents width; only then are the
  // splitter sizes applied again.
  if (client != nullptr && content_width_.OnFrameSize(client->width(), client->height())) ApplyContentWidth();
}

void WindowLayout::ToggleHiddenMenu() {
  const std::optional<bool> shown = menu_bar_.Toggled();
  if (!shown) return;
  // A reveal waits for the adult check; a hide takes effect at once. A nullopt from Toggled does
  // nothing.
  if (*shown) {
    gate_.RunAsAdult(AdultAction::kRevealMenu, [this] { SetMenuBarShown(true); });
  } else {
    SetMenuBarShown(false);
  }
}

void WindowLayout::SetMenuBarShown(bool shown) {
  menu_bar_.Set(shown);
  window_.menuBar()->setVisible(menu_bar_.shown());
}

void WindowLayout::HideContentPane() {
  content_width_.ApplyPageRequest(kContentHidden);
  ApplyContentWidth();
  // LayoutFlags always adds kChromeShowNow, so applying the mode before the window is visible
  // would show it ahead of the start delay.
  if (window_.isVisible()) ApplyCurrentMode();
}

void WindowLayout::ShowContentPane() {
  content_width_.ApplyPageRequest(kContentNormal);
  ApplyContentWidth();
  if (window_.isVisible()) ApplyCurrentMode();
}

void WindowLayout::ApplyContentCommand() {
  ApplyContentWidth();
  if (window_.isVisible()) ApplyCurrentMode();
}

void WindowLayout::ApplyCurrentMode() {
  ApplyWindowMode(LayoutFlags(full_screen_, settings_.chrome.normal_flags));
}

void WindowLayout::OnContentPaneDragged() {
  // Drags are ignored while the window is minimised. The marks are refreshed in either case.
  if (!window_.isMinimized() && content_width_.OnUserWidth(splitter_->sizes().value(0))) ApplyContentWidth();
  commands_.RefreshMarks();
}

void WindowLayout::ApplyWindowMode(uint8_t flags) {
  WindowModeInput input;
  input.flags = flags;
  input.monitor = settings_.monitor;
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (QScreen* screen : screens)
    input.screens.push_back({ToRect(screen->geometry()), ToRect(screen->availableGeometry())});
  // indexOf gives -1 when the primary screen is not in the list, which becomes index 0.
  input.primary = std::max<int>(0, screens.indexOf(QGuiApplication::primaryScreen()));
  input.content_hidden = splitter_ != nullptr && content_width_.mode() == kContentHidden;
  input.maximised = window_.isMaximized();
  input.first_show = first_show_;
  const WindowModePlan plan = PlanWindowMode(input);
  // The plan hands back first_show, cleared once the window has been shown maximised with a title
  // bar.
  first_show_ = plan.first_show;

  Qt::WindowFlags window_flags = window_.windowFlags();
  window_flags.setFlag(Qt::FramelessWindowHint, !plan.title_bar);
  if (plan.topmost) window_flags.setFlag(Qt::WindowStaysOnTopHint, *plan.topmost);
  // Taken before setWindowFlags, which hides the window, so that kNone can show it again below.
  const bool was_visible = window_.isVisible();
  if (window_flags != window_.windowFlags()) window_.setWindowFlags(window_flags);  // hides the window
  // MenuBarState keeps a gesture's choice unless the chrome flags changed since the last apply.
  window_.menuBar()->setVisible(menu_bar_.ApplyFlags(flags));
  if (window_.statusBar() != nullptr) window_.statusBar()->setVisible(plan.status_bar);
  if (plan.geometry)
    window_.setGeometry(plan.geometry->x, plan.geometry->y, plan.geometry->width, plan.geometry->height);
  switch (plan.show) {
    case ShowCommand::kShow:
      window_.show();
      break;
    case ShowCommand::kShowMaximised:
      window_.showMaximized();
      break;
    case ShowCommand::kShowNormal:
      window_.showNormal();
      break;
    case ShowCommand::kNone:
      if (was_visible) window_.show();
      break;
  }
  if (plan.raise) {
    window_.raise();
    window_.activateWindow();
  }
  commands_.RefreshMarks();
}

}  // namespace lumiread
