// The run's page history: back and forward, what a newly shown page drops, pages shown again
// in a row, and the bound.
#include "ui/page/page_history.h"

#include <gtest/gtest.h>

#include <array>

#include "book/content_tree.h"

namespace lumiread {
namespace {

class PageHistoryTest : public ::testing::Test {
 protected:
  ContentNode* a = &nodes_[0];
  ContentNode* b = &nodes_[1];
  ContentNode* c = &nodes_[2];
  ContentNode* d = &nodes_[3];

 private:
  std::array<ContentNode, 4> nodes_;
};

TEST_F(PageHistoryTest, BackAndForwardThroughThePagesShown) {
  PageHistory history;
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Move(-1), nullptr);
  history.Shown(a);
  EXPECT_FALSE(history.CanGoBack());
  history.Shown(b);
  history.Shown(c);
  EXPECT_TRUE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());

  EXPECT_EQ(history.Move(-1), b);
  history.Shown(b);  // the page moved to is shown: it stays one place
  EXPECT_EQ(history.size(), 3u);
  EXPECT_TRUE(history.CanGoForward());
  EXPECT_EQ(history.Move(-1), a);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_EQ(history.Move(-1), nullptr);  // nowhere further: the place stays
  EXPECT_EQ(history.current(), a);
  EXPECT_EQ(history.Move(2), c);
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Move(1), nullptr);
  EXPECT_EQ(history.Move(-5), nullptr);
  EXPECT_EQ(history.Move(0), nullptr);
  EXPECT_EQ(history.current(), c);
}

TEST_F(PageHistoryTest, AnotherPageShownAfterGoingBackDropsThePagesAhead) {
  PageHistory history;
  for (ContentNode* entry : {a, b, c}) history.Shown(entry);
  EXPECT_EQ(history.Move(-2), a);
  history.Shown(d);
  EXPECT_EQ(history.size(), 2u);
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Move(-1), a);
  // A page seen before is a new place when it is not the current one.
  history.Shown(b);
  history.Shown(a);
  EXPECT_EQ(history.size(), 3u);
  EXPECT_EQ(history.Move(-1), b);
}

TEST_F(PageHistoryTest, PagesShownAgainInARowAndEmptyPagesTakeNoPlace) {
  PageHistory history;
  history.Shown(nullptr);
  EXPECT_EQ(history.size(), 0u);
  for (int i = 0; i < 10000; ++i) history.Shown(a);  // a page that reloads itself in a loop
  history.Shown(nullptr);
  history.Shown(b);
  EXPECT_EQ(history.size(), 2u);
  EXPECT_EQ(history.Move(-1), a);
}

TEST_F(PageHistoryTest, TheOldestPagesGoFirst) {
  PageHistory history(3);
  for (ContentNode* entry : {a, b, c, d, a, b}) history.Shown(entry);
  EXPECT_EQ(history.size(), 3u);
  EXPECT_EQ(history.Move(-2), d);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_EQ(PageHistory(0).size(), 0u);
  PageHistory one(0);  // at least one place
  one.Shown(a);
  one.Shown(b);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.current(), b);
  // Thousands of pages stay bounded.
  PageHistory bounded;
  for (int i = 0; i < 20000; ++i) bounded.Shown(i % 2 == 0 ? a : b);
  EXPECT_EQ(bounded.size(), PageHistory::kDefaultLimit);
}

}  // namespace
}  // namespace lumiread
