// The marks commands and the marks tab without a window or a web engine: a fake page gives the
// selection and records where a chosen mark goes, a reporter records what the reader is told.
#include "ui/marks/marks_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "book/book_fakes.h"
#include "marks/marks_store.h"
#include "session/book_session.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/marks/marks_tree.h"

namespace lumiread {
namespace {

using book_test::FakeBook;
using book_test::Lines;
using book_test::RecordingHost;

class FakePage : public MarkedPageView {
 public:
  std::u16string SelectedText() const override { return selection; }
  void OpenEntryHighlighting(ContentNode* entry, const QString& text) override {
    opened = entry;
    highlighted = text;
  }

  std::u16string selection;
  ContentNode* opened = nullptr;
  QString highlighted;
};

class MarksControllerTest : public ::testing::Test {
 protected:
  MarksControllerTest() {
    book_.Add(u"/book/content.txt", Lines({u"0\tnone\tПервая\tp1/", u"0\tnone\tВторая\tp2/"}));
    session_.LoadContents(nullptr);
    EXPECT_TRUE(session_.OpenMarks(folder_.path() + "/book.marks"));
    session_.navigation().SelectNode(session_.contents().Find(u"/Первая"));
  }

  void Run(CommandId id) { commands_.Run(id); }
  const BookMarks& marks() const { return session_.marks(); }

  testing::TempFolder folder_{"lumiread-marks-controller"};
  FakeBook book_;
  RecordingHost host_;
  BookSession session_{book_, host_};
  SettingsStore user_config_;
  CommandDispatcher commands_{book_.info, user_config_, {}};
  QWidget window_;
  MarksTree tree_;
  FakePage page_;
  testing::RecordingReporter reporter_;
  MarksController controller_{
      window_, session_, &tree_, page_, reporter_, commands_, QStringLiteral("Книга")};
};

TEST_F(MarksControllerTest, CommandsMarkThePageShownAndSaveAtOnce) {
  QSignalSpy changed(&controller_, &MarksController::MarksChanged);
  Run(CommandId::kMark);  // nothing selected: nothing added, the reader is told why
  ASSERT_EQ(reporter_.told.size(), 1u);
  EXPECT_EQ(reporter_.told[0].caption, QStringLiteral("Пометки"));
  EXPECT_TRUE(marks().marks.empty());

  page_.selection = u"  два яблока ";
  Run(CommandId::kMark);
  Run(CommandId::kBookmark);
  Run(CommandId::kBookmark);  // the page has its bookmark already
  ASSERT_EQ(marks().marks.size(), 2u);
  EXPECT_EQ(marks().marks[0].text, u"два яблока");
  EXPECT_EQ(marks().marks[1].path, u"/Первая");
  EXPECT_EQ(reporter_.notes.size(), 2u);
  EXPECT_EQ(reporter_.told.size(), 2u);
  EXPECT_EQ(changed.size(), 2);
  EXPECT_EQ(tree_.ItemOf(1) != nullptr, true);

  // What was saved is what a new store reads.
  std::unique_ptr<MarksStore> stored = MarksStore::Open(folder_.path() + "/book.marks");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->marks().marks, marks().marks);
}

TEST_F(MarksControllerTest, AChosenMarkOpensItsPageOrSaysItIsNotInTheBook) {
  page_.selection = u"два";
  Run(CommandId::kMark);
  session_.marks().marks.push_back({MarkKind::kBookmark, u"/Другая книга", u"Чужая", {}, {}, 0});
  emit tree_.MarkChosen(0);
  emit tree_.MarkChosen(1);
  QCoreApplication::processEvents();  // the tab's choices are queued
  EXPECT_EQ(page_.opened, session_.contents().Find(u"/Первая"));
  EXPECT_EQ(page_.highlighted, QStringLiteral("два"));
  ASSERT_FALSE(reporter_.told.empty());
  EXPECT_TRUE(reporter_.told.back().text.contains(QStringLiteral("/Другая книга")));
}

TEST_F(MarksControllerTest, LoadingAFileMergesItsMarksAndABadFileIsRefused) {
  BookMarks other;
  other.marks.push_back({MarkKind::kBookmark, u"/Вторая", u"Вторая", {}, {}, 5});
  const std::string file = folder_.path() + "/other.json";
  ASSERT_TRUE(SaveMarksFile(file, other));
  EXPECT_TRUE(controller_.LoadMarksFrom(QString::fromStdString(file)));
  EXPECT_EQ(marks().marks, other.marks);
  EXPECT_EQ(reporter_.notes.size(), 1u);

  std::ofstream(folder_.path() + "/bad.json") << "not marks";
  EXPECT_FALSE(controller_.LoadMarksFrom(QString::fromStdString(folder_.path() + "/bad.json")));
  EXPECT_EQ(reporter_.told.size(), 1u);
  EXPECT_EQ(marks().marks, other.marks);

  // A merge past the most marks a book keeps is refused whole, and the reader is told.
  session_.marks().marks.resize(kMaxMarkCount, other.marks[0]);
  other.marks[0].path = u"/Первая";
  ASSERT_TRUE(SaveMarksFile(file, other));
  EXPECT_FALSE(controller_.LoadMarksFrom(QString::fromStdString(file)));
  EXPECT_EQ(reporter_.told.size(), 2u);
  EXPECT_EQ(marks().marks.size(), kMaxMarkCount);
}

}  // namespace
}  // namespace lumiread
