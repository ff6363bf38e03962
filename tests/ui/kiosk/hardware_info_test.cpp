/*
 * Checks that HardwareInfoText reads the bytes after a leading byte order mark as text, and gives
 * empty text for input too short to hold the mark.
 */
#include "ui/kiosk/hardware_info.h"

#include <gtest/gtest.h>

#include <string_view>

namespace lumiread {
namespace {

TEST(HardwareInfoTest, TextAfterTheByteOrderMark) {
  EXPECT_EQ(HardwareInfoText(""), u"");
  EXPECT_EQ(HardwareInfoText("\xff"), u"");
  // The explicit length of 7 keeps the embedded zero byte; the seventh byte has no partner and
  // adds nothing to the result.
  EXPECT_EQ(HardwareInfoText(std::string_view("\xff\xfe"
                                              "A\0\x16\x04"
                                              "x",
                                              7)),
            u"A\u0416");
}

}  // namespace
}  // namespace lumiread
