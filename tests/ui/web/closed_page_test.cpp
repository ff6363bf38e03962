// A page asks for files (a file input): it gets none, and no dialog of the desktop opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWebEngineView>

#include "ui/web/book_web_page.h"

namespace lumiread {
namespace {

// The page's answer to a file input, called as the engine calls it.
class AskedPage : public BookWebPage {
 public:
  using BookWebPage::BookWebPage;
  using BookWebPage::chooseFiles;
};

TEST(ClosedPageTest, AFileInputGetsNoFilesAndOpensNoDialog) {
  QWebEngineView view;
  auto* page = new AskedPage(&view);
  view.setPage(page);
  view.show();
  // A dialog that opened would hold the call in its own loop: this closes it and says so.
  int dialogs_opened = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
        ++dialogs_opened;
        dialog->reject();
      }
    }
  });
  closer.start(0);
  for (const auto mode : {QWebEnginePage::FileSelectOpen, QWebEnginePage::FileSelectOpenMultiple}) {
    EXPECT_TRUE(page->chooseFiles(mode, {QStringLiteral("/etc/passwd")}, {}).isEmpty());
  }
  EXPECT_EQ(dialogs_opened, 0);
}

}  // namespace
}  // namespace lumiread
