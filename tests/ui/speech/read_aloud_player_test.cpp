// Reading aloud in the player on the sample book: F5 marks the page's first word in the page
// itself, Esc stops and unmarks, and a movie page has nothing to read.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <optional>
#include <string>

#include "support/event_waits.h"
#include "support/player_on_book.h"
#include "ui/page/page_controller.h"
#include "ui/speech/read_aloud_controller.h"
#include "ui/views/page_pane.h"
#include "ui/web/html_view.h"

namespace lumiread {
namespace {

constexpr int kWaitMs = 30000;
constexpr char16_t kCountPage[] = u"/Счёт/Считаем до десяти";
constexpr char16_t kMoviePage[] = u"/Мультфильмы";

class ReadAloudPlayerTest : public testing::PlayerOnBook {
 protected:
  ReadAloudPlayerTest() : PlayerOnBook(SAMPLE_BOOK, "lumiread-read-aloud") {}

  QWebEnginePage* page() const { return frame()->page_pane()->html_view()->page(); }
  ReadAloudController& reading() const { return frame()->read_aloud(); }

  // What the page's script says of expression, as text.
  std::string Evaluate(const QString& expression) {
    const std::optional<QVariant> value = testing::EvaluateScript(page(), expression, kWaitMs);
    return value ? value->toString().toStdString() : "(no answer)";
  }
  // The text of the marks of the spoken word in a document of the page, as its scripts see them.
  std::string Marked(const QString& document = QStringLiteral("document")) {
    return Evaluate(
        QStringLiteral("Array.from(%1.querySelectorAll('lumiread-word'), e => e.textContent).join('|')")
            .arg(document));
  }
};

TEST_F(ReadAloudPlayerTest, F5MarksThePagesFirstWordAndEscStops) {
  Start(kCountPage);
  ASSERT_TRUE(WaitForPage(kCountPage));
  // Keys reach the window's own actions once it shows and activates itself after the start delay.
  ASSERT_TRUE(testing::WaitUntilActive(frame(), kWaitMs));
  const std::string text_before = Evaluate(QStringLiteral("document.body.innerHTML"));
  QToolButton* button = frame()->page_pane()->speaker_button();
  EXPECT_TRUE(button->isVisible());
  EXPECT_TRUE(button->isEnabled());

  QSignalSpy words(&reading(), &ReadAloudController::WordShown);
  QTest::keyClick(frame(), Qt::Key_F5);
  ASSERT_TRUE(words.count() > 0 || words.wait(kWaitMs));
  EXPECT_EQ(words.front().at(0).toLongLong(), 0);
  // The first word shown is the heading's, marked where it stands in the page.
  EXPECT_EQ(Marked(), "Считаем");
  EXPECT_TRUE(reading().speaking());

  // Esc stops while speaking; the page is as it was.
  QTest::keyClick(frame()->page_pane()->html_view()->focusProxy(), Qt::Key_Escape);
  EXPECT_FALSE(reading().speaking());
  EXPECT_EQ(Marked(), "");
  EXPECT_EQ(Evaluate(QStringLiteral("document.body.innerHTML")), text_before);
}

TEST_F(ReadAloudPlayerTest, TheReadersSelectionIsReadAndAMoviePageHasNothing) {
  Start(kCountPage);
  ASSERT_TRUE(WaitForPage(kCountPage));
  testing::EvaluateScript(page(),
                          QStringLiteral("const r = document.createRange();"
                                         "r.setStart(document.querySelector('p').firstChild, 16);"
                                         "r.setEnd(document.querySelector('p').firstChild, 27);"
                                         "window.getSelection().addRange(r); 0"),
                          kWaitMs);
  QSignalSpy words(&reading(), &ReadAloudController::WordShown);
  frame()->commands().Run(CommandId::kReadAloud);
  ASSERT_TRUE(words.count() > 0 || words.wait(kWaitMs));
  EXPECT_EQ(Marked(), "Сколько");
  QSignalSpy ended(&reading(), &ReadAloudController::ReadingEnded);
  ASSERT_TRUE(ended.wait(kWaitMs)) << "the selection alone is read";
  EXPECT_EQ(words.count(), 2);  // "Сколько их?"

  frame()->commands().Run(CommandId::kReadAloud);
  frame()->session().navigation().SelectNode(frame()->session().contents().Find(kMoviePage));
  ASSERT_TRUE(testing::SignalWait()
                  .On(frame()->page_pane(), &PagePane::PageShown)
                  .Until([&] { return !frame()->page_pane()->speaker_button()->isEnabled(); }, kWaitMs));
  EXPECT_FALSE(reading().speaking());
  EXPECT_FALSE(frame()->commands().IsEnabled(CommandId::kReadAloud));
}

// A frame of the page's own is read where it stands, and its words are marked inside it.
TEST_F(ReadAloudPlayerTest, AFramesTextIsReadWhereTheFrameStands) {
  Start(kCountPage);
  ASSERT_TRUE(WaitForPage(kCountPage));
  Evaluate(
      QStringLiteral("document.body.insertAdjacentHTML('afterbegin',"
                     " '<iframe id=f srcdoc=\"<p>Кот спит.</p>\"></iframe>'); 0"));
  // Each answer of the page is a turn of its event loop: the frame loads meanwhile.
  const QString frame_text =
      QStringLiteral("document.getElementById('f').contentDocument.body?.textContent ?? ''");
  const QDeadlineTimer deadline(kWaitMs);
  while (Evaluate(frame_text) != "Кот спит." && !deadline.hasExpired()) {
  }
  QSignalSpy words(&reading(), &ReadAloudController::WordShown);
  frame()->commands().Run(CommandId::kReadAloud);
  ASSERT_TRUE(words.count() > 0 || words.wait(kWaitMs));
  EXPECT_EQ(Marked(QStringLiteral("document.getElementById('f').contentDocument")), "Кот");
  EXPECT_EQ(Marked(), "");
}

}  // namespace
}  // namespace lumiread
