// The title screen shown before the main window: a page or a movie from the book's "/title"
// folder, text lines painted around it, and the buttons "Запуск" (start the book) and
// "Установка". The layout is the model's (ui/title/title_layout.h).
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/settings_store.h"
#include "page/page_file.h"
#include "ui/title/title_layout.h"
#include "vfs/archive.h"

class QPushButton;

namespace lumiread {

class MovieStage;
class MovieWindow;
class TitlePageView;

class TitleDialog : public QDialog {
  Q_OBJECT

 public:
  // Lays the dialog out for settings (the parsed "/title/info.txt") on the work area of the
  // primary screen. The archive must outlive the dialog; program_folder is where an installer
  // beside the program would be. install runs when "Установка" is pressed, and the dialog
  // stays open.
  TitleDialog(VfsArchive& archive, const SettingsStore& settings, const std::string& program_folder,
              std::string run_folder, std::function<void()> install, QWidget* parent = nullptr);
  // Stops the movie and withdraws the files the page was shown from.
  ~TitleDialog() override;

  // Shows the dialog, loads the content, shows the buttons once the content is ready (a page
  // loaded, a movie started, or nothing there to load) and at the latest after two seconds,
  // and runs until the dialog ends: Accepted when the book is to start ("Запуск", Enter, a
  // click on the movie), Rejected for Escape, the close button or an application that quits
  // meanwhile.
  int Run();

  const TitleLayout& layout() const { return layout_; }
  bool ready() const { return ready_; }
  QWidget* content() const { return form_; }
  // Null when the layout has no such button, or the mode no such view.
  QPushButton* start_button() const { return start_; }
  QPushButton* install_button() const { return install_; }
  TitlePageView* page_view() const { return page_view_; }
  MovieWindow* movie_window() const { return movie_; }

 signals:
  // The content is ready, or two seconds passed: the buttons are shown.
  void ButtonsShown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* MakeButton(const TitleButton& button);
  void LoadContent();
  void ShowButtons();
  // The content never keeps the keyboard: it goes to "Запуск", else to the dialog.
  void TakeFocusFromContent();

  VfsArchive& archive_;
  std::string run_folder_;  // where the title page is exposed
  TitleLayout layout_;
  std::function<void()> install_action_;
  QWidget* form_;
  TitlePageView* page_view_ = nullptr;
  MovieStage* movie_stage_ = nullptr;
  MovieWindow* movie_ = nullptr;  // its one window
  QPushButton* start_ = nullptr;
  QPushButton* install_ = nullptr;
  std::shared_ptr<PageFileBudget> movie_budget_ = std::make_shared<PageFileBudget>();
  bool exposed_ = false;      // the content folder was exposed in the run folder
  bool ready_ = false;        // the buttons are shown
  QTimer buttons_timer_;      // the buttons show at the latest when it fires
  QTimer blank_check_timer_;  // an undrawn page is drawn anew, a few times after it shows
  int blank_checks_left_ = 0;
};

}  // namespace lumiread
