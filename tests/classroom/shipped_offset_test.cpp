/*
 * Tests the note of how far a journal was shipped: its file name beside the journal, writing it
 * and reading it back, and the strict text form that parsing accepts.
 */
#include "classroom/shipped_offset.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace lumiread {
namespace {

TEST(ShippedOffsetTest, WrittenAndReadBack) {
  testing::TempFolder folder;
  const ShippedOffset offset{ShippingTarget("127.0.0.1:5432/class", "board-1", "Аня", "ab12"), 123456789012,
                             0xdeadbeef};
  const std::string path = ShippedOffsetPath(folder / "book.answers");
  // The note's path is the journal's path with ".shipped" appended.
  EXPECT_EQ(path, folder / "book.answers.shipped");
  // A note that does not exist reads as no offset.
  EXPECT_FALSE(ReadShippedOffset(path));
  ASSERT_TRUE(WriteShippedOffset(path, offset));
  EXPECT_EQ(ReadShippedOffset(path), offset);
  // The parts of a target cannot run into each other.
  EXPECT_NE(ShippingTarget("s", "ab", "c", "d"), ShippingTarget("s", "a", "bc", "d"));
}

TEST(ShippedOffsetTest, AnythingButTheWrittenFormIsNoOffset) {
  const std::string good = EncodeShippedOffset({"t", 42, 0x1234abcd});
  ASSERT_TRUE(ParseShippedOffset(good));
  // Each differs from the good form in one way: version, missing last newline, an extra line,
  // shortened target, leading zero, sign, overflow, upper-case or short check, a non-hex target,
  // or lines out of order.
  const std::string bad[] = {
      "",
      "lumiread shipped 2\ntarget 74\noffset 42\ncheck 1234abcd\n",
      "lumiread shipped 1\ntarget 74\noffset 42\ncheck 1234abcd",
      "lumiread shipped 1\ntarget 74\noffset 42\ncheck 1234abcd\nmore\n",
      "lumiread shipped 1\ntarget 7\noffset 42\ncheck 1234abcd\n",
      "lumiread shipped 1\ntarget 74\noffset 042\ncheck 1234abcd\n",
      "lumiread shipped 1\ntarget 74\noffset -42\ncheck 1234abcd\n",
      "lumiread shipped 1\ntarget 74\noffset 99999999999999999999999\ncheck 1234abcd\n",
      "lumiread shipped 1\ntarget 74\noffset 42\ncheck 1234ABCD\n",
      "lumiread shipped 1\ntarget 74\noffset 42\ncheck 234abcd\n",
      "lumiread shipped 1\ntarget 7g\noffset 42\ncheck 1234abcd\n",
      "lumiread shipped 1\noffset 42\ntarget 74\ncheck 1234abcd\n",
  };
  for (const std::string& text : bad) EXPECT_FALSE(ParseShippedOffset(text)) << text;
}

}  // namespace
}  // namespace lumiread
