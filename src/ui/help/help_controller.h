// The book's help in the player: the help commands ("Инструкция", "Лицензия", "О программе"),
// which open the book's help file in the help window, and the series items, which show the
// series page of the help or the book's series link.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

namespace lumiread {

class BookSource;
class CommandDispatcher;
class HelpWindow;
class Reporter;
class SettingsStore;

class HelpController : public QObject {
  Q_OBJECT

 public:
  // book gives the help file, book_info names it ("help-file") and the series link; the help
  // file is written to run_folder for chmlib. Registers the help and series commands.
  HelpController(BookSource& book, const SettingsStore& book_info, std::string run_folder,
                 const QString& title, Reporter& reporter, CommandDispatcher& commands);
  ~HelpController() override;

  // The help window once a help command opened it, else null.
  HelpWindow* help_window() const { return help_window_.get(); }

 private:
  // The book's help file ("/help/" + "help-file", default "ru.chm") in the help window, at a
  // page ("About.htm") or its default page; false when the book has no readable help.
  bool ShowHelp(std::u16string_view page);
  // A help command whose help could not be shown tells the reader so.
  void ShowHelpOrExplain(std::u16string_view page);
  // The series item: the book's link, or its help page "sk.htm" first.
  void OpenSeries();

  BookSource& book_;
  const SettingsStore& book_info_;
  std::string run_folder_;
  QString title_;
  Reporter& reporter_;
  std::unique_ptr<HelpWindow> help_window_;
};

}  // namespace lumiread
