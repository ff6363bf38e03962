/*
 * Tests how a ContentTree turns tab-separated contents lines into linked entries. The tests cover
 * relative levels, trimmed fields, loading from a book with shared common files, filling a tree
 * control with expansion by level, and finding entries by title path. Outline walks the tree only
 * through the first_child and next links and renders each entry as "index:title path", so a whole
 * tree can be compared as one vector. Parsed builds a tree from text without any tree control.
 */
#include "book/content_tree.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "book_fakes.h"

namespace lumiread {
namespace {

using book_test::FakeBook;
using book_test::Lines;
using book_test::RecordingTree;

// The entries in tree order, found through the sibling and child links, as title paths (which come
// from the parent links) with their index.
std::vector<std::u16string> Outline(const ContentTree& tree) {
  // The stack holds each entry whose children are being walked. When a child chain ends, the walk
  // pops that entry and goes on with its next sibling. For A with child B and sibling C: A is
  // emitted and pushed, then B is emitted and pushed; B has no child and no sibling, so B is
  // popped; then A is popped and C follows.
  std::vector<std::u16string> out;
  std::vector<const ContentNode*> stack;
  for (const ContentNode* n = tree.root(); n != nullptr || !stack.empty();) {
    if (n == nullptr) {
      n = stack.back()->next;
      stack.pop_back();
      continue;
    }
    // The index goes through std::string so each ASCII digit widens to one char16_t.
    std::string index = std::to_string(n->index);
    out.push_back(std::u16string(index.begin(), index.end()) + u":" + tree.GetTitlePath(n));
    stack.push_back(n);
    n = n->first_child;
  }
  return out;
}

std::unique_ptr<ContentTree> Parsed(std::u16string_view text) {
  auto tree = std::make_unique<ContentTree>();
  // No tree control is given, so only the entries are built.
  tree->Parse(text, -1, nullptr);
  return tree;
}

// Each line's first tab piece is its level relative to the previous line. A rise of any size nests
// exactly one level deeper, while a drop climbs back by the difference but never above the top.
// Extreme values and a non-numeric level still give the placements listed. With only CR LF ending
// lines, the last case is a single line whose third piece, and so its title, is "A\n0".
TEST(ContentTreeTest, PlacesEntriesByRelativeLevels) {
  const struct {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> outline;
  } cases[] = {
      {"deeper by two nests one level, then climbs one to the top",
       Lines({u"0\tc\tA", u"2\tc\tB", u"1\tc\tC"}),
       {u"0:/A", u"1:/A/B", u"2:/C"}},
      {"byte-order mark is skipped", u"\uFEFF" + Lines({u"0\tc\tA", u"1\tc\tB"}), {u"0:/A", u"1:/A/B"}},
      {"blank lines create nothing and take no index",
       Lines({u"0\tc\tA", u" \t  ", u"", u"1\tc\tB", u"\t"}),
       {u"0:/A", u"1:/A/B"}},
      {"siblings and climbing back by the difference",
       Lines({u"0\tc\tA", u"1\tc\tA1", u"2\tc\tA1a", u"2\tc\tA1b", u"1\tc\tA2", u"0\tc\tB"}),
       {u"0:/A", u"1:/A/A1", u"2:/A/A1/A1a", u"3:/A/A1/A1b", u"4:/A/A2", u"5:/B"}},
      {"a first line deeper than 0 stays at the top; climbs stop at the top",
       Lines({u"3\tc\tA", u"1\tc\tB", u"2147483647\tc\tC", u"-2147483648\tc\tD", u"x\tc\tE"}),
       {u"0:/A", u"1:/B", u"2:/B/C", u"3:/D", u"4:/D/E"}},
      {"only CR LF ends a line", u"0\tc\tA\n0\tc\tB\r0\tc\tC", {u"0:/A\n0"}},
      {"empty text", u"", {}},
  };
  // The case name goes into the failure message.
  for (const auto& c : cases) EXPECT_EQ(Outline(*Parsed(c.text)), c.outline) << c.name;
}

// Empty pieces are skipped, so "0\t\tcover\tCover\tp01/" still reads as key cover, title Cover and
// folders p01/. Spaces around pieces are trimmed, and a fifth piece is ignored.
TEST(ContentTreeTest, ReadsTrimmedNonEmptyTabPieces) {
  const auto parsed =
      Parsed(Lines({u"0\t\tcover\tCover\tp01/", u"  1 \t k \t  T  \t f1|f2 \t extra", u"0", u"0\tonly-key"}));
  const ContentTree& tree = *parsed;
  const auto& nodes = tree.nodes();
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].title, u"Cover");
  EXPECT_EQ(nodes[0].folders, u"p01/");
  // common points into the tree's map of common entries, keyed by the line's second piece.
  EXPECT_EQ(nodes[0].common, &tree.common_entries().at(u"cover"));
  EXPECT_EQ(nodes[1].title, u"T");
  EXPECT_EQ(nodes[1].folders, u"f1|f2");
  EXPECT_EQ(nodes[1].parent, &nodes[0]);
  EXPECT_EQ(nodes[2].common, nullptr);  // one field: no common entry, no title
  EXPECT_EQ(nodes[2].title, u"");
  EXPECT_EQ(nodes[3].common, &tree.common_entries().at(u"only-key"));
  EXPECT_EQ(nodes[3].title, u"");
}

// Load takes the contents file name from BookInfo "contentfile" under /book/ and skips its
// byte-order mark. For each distinct key it reads /book/common/<key>.txt. A key whose file is
// missing still gets an entry, with empty path and replace. Without a contents file, Load falls
// back to /book/content.txt and fails if that is absent too.
TEST(ContentTreeTest, LoadsContentsFileAndEachCommonFileOnce) {
  FakeBook book;
  book.info.Parse(u"contentfile=toc.txt");
  book.Add(u"/book/toc.txt", u"\uFEFF" + Lines({u"0\tshared\tA", u"1\tshared\tB", u"0\tmissing\tC"}));
  book.Add(u"/book/common/shared.txt", Lines({u"path=tmpl/", u"replace=<a>=b|<c>=d"}));

  ContentTree tree;
  ASSERT_TRUE(tree.Load(book, nullptr));
  EXPECT_EQ(Outline(tree), (std::vector<std::u16string>{u"0:/A", u"1:/A/B", u"2:/C"}));
  const auto& nodes = tree.nodes();
  // Both entries keyed "shared" point at one common entry.
  EXPECT_EQ(nodes[0].common, nodes[1].common);
  EXPECT_EQ(nodes[0].common->path, u"tmpl/");
  // The '|' separators of "replace" come out as CR LF.
  EXPECT_EQ(nodes[0].common->replace, u"<a>=b\r\n<c>=d");
  EXPECT_EQ(nodes[2].common->path, u"");
  EXPECT_EQ(nodes[2].common->replace, u"");
  // One read each, although two entries use "shared", so a common file is read once per key.
  EXPECT_EQ(book.reads[u"/book/common/shared.txt"], 1);
  EXPECT_EQ(book.reads[u"/book/common/missing.txt"], 1);

  FakeBook empty;
  ContentTree none;
  EXPECT_FALSE(none.Load(empty, nullptr));
  EXPECT_EQ(empty.reads[u"/book/content.txt"], 1);
  // A failed load leaves no root.
  EXPECT_EQ(none.root(), nullptr);
}

// An absent "expand" behaves like -1 and opens every item that has children. A value N opens only
// items above depth N: "1" opens A alone, and "0" opens nothing. B is at the top but has no
// children, so it is never expanded.
TEST(ContentTreeTest, FillsTreeControlAndExpandsByLevel) {
  const struct {
    const char16_t* expand;  // BookInfo "expand"; null when absent
    std::set<int> expanded;  // item indexes
  } cases[] = {{nullptr, {0, 1}}, {u"-1", {0, 1}}, {u"0", {}}, {u"1", {0}}, {u"2", {0, 1}}};
  for (const auto& c : cases) {
    FakeBook book;
    if (c.expand != nullptr) book.info.Set(u"expand", c.expand);
    book.Add(u"/book/content.txt", Lines({u"0\tc\tA", u"1\tc\tA1", u"2\tc\tA1a", u"0\tc\tB"}));
    RecordingTree sink;
    ContentTree tree;
    ASSERT_TRUE(tree.Load(book, &sink));
    EXPECT_EQ(sink.expanded, c.expanded) << (c.expand ? "set" : "default");
    ASSERT_EQ(sink.items.size(), 4u);
    // Parents are item indexes, with -1 for the top level. Items are inserted in entry order, so
    // item i belongs to nodes()[i].
    const std::vector<std::pair<int, std::u16string>> expected = {
        {-1, u"A"}, {0, u"A1"}, {1, u"A1a"}, {-1, u"B"}};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(sink.items[i].parent, expected[i].first);
      EXPECT_EQ(sink.items[i].title, expected[i].second);
      EXPECT_EQ(sink.items[i].node, &tree.nodes()[i]);
      // Each entry keeps the handle returned when its item was inserted.
      EXPECT_EQ(RecordingTree::Index(tree.nodes()[i].tree_item), static_cast<int>(i));
    }
  }
}

// Find matches each path piece against the children of the entry found so far. Matching ignores
// letter case, including Cyrillic letters such as Ї and Ё, and tries an exact title first, then
// the first title starting with the piece. So "task" picks Task over the earlier "Tasks extra",
// and "/Chap" picks Chap over the earlier "Chapter 2". Blank pieces and surrounding spaces are
// dropped. A piece with no match, a piece past a leaf, a lower-level title asked for at the top,
// or a path with no pieces gives null.
TEST(ContentTreeTest, FindsTitlePathsExactlyFirstThenByPrefixIgnoringCase) {
  const auto parsed = Parsed(Lines({u"0\tc\tГлава 1", u"1\tc\tЗадача", u"0\tc\tChapter 2",
                                    u"1\tc\tTasks extra", u"1\tc\tTask", u"0\tc\tChap", u"0\tc\tЇжак і Ёж"}));
  const ContentTree& tree = *parsed;
  const struct {
    const char16_t* path;
    const char16_t* found;  // title path of the entry found, null for none
  } cases[] = {
      {u"/ГЛАВА 1/задача", u"/Глава 1/Задача"},
      {u"/ Chapter 2 / task ", u"/Chapter 2/Task"},
      {u"/chapter 2/tasks", u"/Chapter 2/Tasks extra"},
      {u"/chapter 2/TA", u"/Chapter 2/Tasks extra"},
      {u"/Chap", u"/Chap"},
      {u"/їжак І ёж", u"/Їжак і Ёж"},
      {u"chapter", u"/Chapter 2"},
      {u"//Chapter 2//", u"/Chapter 2"},
      {u"/Chapter 2/Nope", nullptr},
      {u"/Глава 1/Задача/x", nullptr},
      {u"/Задача", nullptr},
      {u"/Chapter 2 and more", nullptr},
      {u"", nullptr},
      {u"/ / /", nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    const ContentNode* node = tree.Find(c.path);
    if (c.found == nullptr) {
      EXPECT_EQ(node, nullptr);
    } else {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(tree.GetTitlePath(node), c.found);
    }
  }
  // Without an argument, GetTitlePath uses the current entry, and Parse sets none.
  EXPECT_EQ(tree.GetTitlePath(), u"");  // no current entry yet
}

}  // namespace
}  // namespace lumiread
