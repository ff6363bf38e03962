/*
 * Decides whether a web view shows nothing by sampling nine pixels of a grab of it, and if so
 * hides and shows it so the engine paints it again.
 */
#include "ui/web/blank_view.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace lumiread {

bool LooksBlank(QWidget* view) {
  if (view == nullptr || view->width() < 20 || view->height() < 20) return false;
  const QImage frame = view->grab().toImage();
  const int w = frame.width();
  const int h = frame.height();
  const QPoint points[] = {{w / 2, h / 2},      {w / 3, h / 2},     {2 * w / 3, h / 2},
                           {w / 2, h / 3},      {w / 2, 2 * h / 3}, {w / 20, h / 2},
                           {w - w / 20, h / 2}, {w / 2, h / 20},    {w / 2, h - h / 20}};
  for (const QPoint& p : points) {
    // The mask drops alpha so only colour counts; points outside the frame are skipped, so a grab
    // with no valid point counts as blank.
    if (frame.valid(p) && (frame.pixel(p) & 0xFFFFFFu) != 0xFFFFFFu) return false;
  }
  return true;
}

bool RepairIfBlank(QWidget* view) {
  if (!LooksBlank(view)) return false;
  view->hide();
  view->show();
  return true;
}

}  // namespace lumiread
