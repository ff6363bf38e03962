// The contents tree's font from the book's keys.
#include "ui/views/content_font.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace lumiread {
namespace {

TEST(ContentFontTest, FaceAndSizeFactor) {
  struct Case {
    int height;
    std::u16string_view face;
    int factor;
    ContentFont font;
  } cases[] = {
      {16, u"Calibri", 12, {u"Calibri", 24}},  // eighths
      {16, u"", 12, {std::nullopt, 17}},       // elevenths, face kept
      {16, u"System", 11, {std::nullopt, 16}},
      {16, u"SYSTEM", 22, {std::nullopt, 32}},
      {16, u"Arial", 0, {u"Arial", 16}},
      {16, u"Arial", -8, {u"Arial", 16}},  // a negative factor keeps the height
      {16, u"Arial", 1, {u"Arial", 2}},
      {3, u"Arial", 1, {u"Arial", 1}},  // never below one pixel
      {16, u"Arial", INT_MAX, {u"Arial", INT_MAX}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideContentFont(c.height, c.face, c.factor), c.font)
        << std::string(c.face.begin(), c.face.end()) << c.factor;
  }
}

}  // namespace
}  // namespace lumiread
