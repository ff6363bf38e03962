// Text from outside the program (a book's pages and settings, a marks file, an address, a file
// beside the book) shown where Qt reads rich text when the text merely looks like it: it would
// lay out the text's markup and load its pictures, even from a local file such as /dev/zero.
// Labels and message boxes take such text as Qt::PlainText; a tool tip has no such switch, so
// the text is escaped for it.
#pragma once

#include <QString>

namespace lumiread {

// The text as a tool tip shows it literally: markup escaped, line breaks and runs of blanks
// kept.
QString PlainToolTip(const QString& text);

}  // namespace lumiread
