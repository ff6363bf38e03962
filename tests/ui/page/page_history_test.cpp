// The run's page history: back and forward, what a newly shown page drops, pages shown again
// in a row, and the bound.
#include "ui/page/page_history.h"

#include <gtest/gtest.h>

#include <array>

#include "book/content_tree.h"

namespace lumiread {
namespace {

// Four entries of a book, a to d.
class PageHistoryTest : public ::testing::Test {
 protected:
  std::array<ContentNode, 4> nodes_;
  ContentNode* const a_ = &nodes_[0];
  ContentNode* const b_ = &nodes_[1];
  ContentNode* const c_ = &nodes_[2];
  ContentNode* const d_ = &nodes_[3];
};

TEST_F(PageHistoryTest, BackAndForwardThroughThePagesShown) {
  PageHistory history;
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Move(-1), nullptr);
  history.Shown(a_);
  EXPECT_FALSE(history.CanGoBack());
  history.Shown(b_);
  history.Shown(c_);
  EXPECT_TRUE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());

  EXPECT_EQ(history.Move(-1), b_);
  history.Shown(b_);  // the page moved to is shown: it stays one place
  EXPECT_EQ(history.size(), 3u);
  EXPECT_TRUE(history.CanGoForward());
  EXPECT_EQ(history.Move(-1), a_);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_EQ(history.Move(-1), nullptr);  // nowhere further: the place stays
  EXPECT_EQ(history.current(), a_);
  EXPECT_EQ(history.Move(2), c_);
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Move(1), nullptr);
  EXPECT_EQ(history.Move(-5), nullptr);
  EXPECT_EQ(history.Move(0), nullptr);
  EXPECT_EQ(history.current(), c_);
}

TEST_F(PageHistoryTest, AnotherPageShownAfterGoingBackDropsThePagesAhead) {
  PageHistory history;
  for (ContentNode* entry : {a_, b_, c_}) history.Shown(entry);
  EXPECT_EQ(history.Move(-2), a_);
  history.Shown(d_);
  EXPECT_EQ(history.size(), 2u);
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Move(-1), a_);
  // A page seen before is a new place when it is not the current one.
  history.Shown(b_);
  history.Shown(a_);
  EXPECT_EQ(history.size(), 3u);
  EXPECT_EQ(history.Move(-1), b_);
}

TEST_F(PageHistoryTest, PagesShownAgainInARowAndEmptyPagesTakeNoPlace) {
  PageHistory history;
  history.Shown(nullptr);
  EXPECT_EQ(history.size(), 0u);
  for (int i = 0; i < 10000; ++i) history.Shown(a_);  // a page that reloads itself in a loop
  history.Shown(nullptr);
  history.Shown(b_);
  EXPECT_EQ(history.size(), 2u);
  EXPECT_EQ(history.Move(-1), a_);
}

TEST_F(PageHistoryTest, TheOldestPagesGoFirst) {
  PageHistory history(3);
  for (ContentNode* entry : {a_, b_, c_, d_, a_, b_}) history.Shown(entry);
  EXPECT_EQ(history.size(), 3u);
  EXPECT_EQ(history.Move(-2), d_);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_EQ(PageHistory(0).size(), 0u);
  PageHistory one(0);  // at least one place
  one.Shown(a_);
  one.Shown(b_);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.current(), b_);
  // Thousands of pages stay bounded.
  PageHistory bounded;
  for (int i = 0; i < 20000; ++i) bounded.Shown(i % 2 == 0 ? a_ : b_);
  EXPECT_EQ(bounded.size(), PageHistory::kDefaultLimit);
}

}  // namespace
}  // namespace lumiread
