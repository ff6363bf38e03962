// The book's help in the player: the help commands ("Инструкция", "Лицензия", "О программе"),
// which open the book's help file in the help window (for a book without one, the player's own
// guide and About), and the series items, which show the series page of the help or the book's
// series link (disabled, saying why, when the book has neither).
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace lumiread {

class BookSource;
class CommandDispatcher;
class HelpWindow;
enum class HelpError;
class Reporter;
class SettingsStore;

class HelpController : public QObject {
  Q_OBJECT

 public:
  // book gives the help file, which book_info names ("help-file"), and the series link, which
  // window's question offers (never in turn-off mode). Registers the help and series commands.
  HelpController(QWidget& window, BookSource& book, const SettingsStore& book_info, const QString& title,
                 bool turn_off_mode, Reporter& reporter, CommandDispatcher& commands);
  ~HelpController() override;

  // The help window once a help command opened it, else null.
  HelpWindow* help_window() const { return help_window_.get(); }
  // The window of the player's own help once a help command of a book without help opened it.
  HelpWindow* own_help_window() const { return own_help_window_.get(); }

 private:
  // The book's help file ("/help/" + "help-file", default "ru.chm") in the help window, at a
  // page ("About.htm") or its default page; false (and why) when the book has no readable help.
  bool ShowHelp(std::u16string_view page, HelpError* error = nullptr);
  // A help command whose help could not be shown tells the reader why, naming the file; a
  // damaged file is a line in the log too. Without a help file, the player's own pages show.
  void ShowHelpOrExplain(std::u16string_view page);
  // The player's own help at a page (player_help.h).
  void ShowOwnHelp(const std::string& page);
  // The series item: the help page "sk.htm", else (or first, when the book says so) the book's
  // link: a web page, once the reader agreed.
  void OpenSeries();

  QWidget& window_;
  BookSource& book_;
  const SettingsStore& book_info_;
  QString title_;
  bool turn_off_mode_;
  Reporter& reporter_;
  std::unique_ptr<HelpWindow> help_window_;
  std::unique_ptr<HelpWindow> own_help_window_;
};

}  // namespace lumiread
