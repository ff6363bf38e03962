#include "ui/report/plain_text.h"

namespace lumiread {

QString PlainToolTip(const QString& text) {
  if (text.isEmpty()) return text;  // an empty tool tip shows none
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace lumiread
