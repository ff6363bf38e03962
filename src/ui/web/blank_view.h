// A web view the engine left undrawn: the page is there but the view shows nothing. Hiding and
// showing the view makes the engine paint it again.
#pragma once

class QWidget;

namespace lumiread {

// Whether every sampled point of the view's last frame (nine points across its middle lines
// and near its edges) is pure white; a view too small to sample never counts as blank.
bool LooksBlank(QWidget* view);

// Hides and shows a blank view; returns whether it did.
bool RepairIfBlank(QWidget* view);

}  // namespace lumiread
