// Reading aloud in the player on the sample book: F5 marks the page's first word in the page
// itself, Esc stops and unmarks, and a movie page has nothing to read.
#include <gtest/gtest.h>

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

  // The text of the page's marks of the spoken word, as the page's own scripts see them.
  std::string Marked() {
    const std::optional<QVariant> text = testing::EvaluateScript(
        page(),
        QStringLiteral(
            "Array.from(document.querySelectorAll('lumiread-word'), e => e.textContent).join('|')"),
        kWaitMs);
    return text ? text->toString().toStdString() : "(no answer)";
  }
};

TEST_F(ReadAloudPlayerTest, F5MarksThePagesFirstWordAndEscStops) {
  Start(kCountPage);
  ASSERT_TRUE(WaitForPage(kCountPage));
  // Keys reach the window's own actions once it shows and activates itself after the start delay.
  ASSERT_TRUE(testing::WaitUntilActive(frame(), kWaitMs));
  const QString text_before =
      testing::EvaluateScript(page(), QStringLiteral("document.body.innerHTML"), kWaitMs)
          .value_or(QVariant())
          .toString();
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
  EXPECT_EQ(testing::EvaluateScript(page(), QStringLiteral("document.body.innerHTML"), kWaitMs)
                .value_or(QVariant())
                .toString(),
            text_before);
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
  EXPECT_FALSE(frame()->commands().Enabled(CommandId::kReadAloud));
}

}  // namespace
}  // namespace lumiread
