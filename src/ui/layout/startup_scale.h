// The whole window drawn at the window's scale (window_scale.h): the toolkit's own scale factor,
// which takes in every window, dialog, page and movie alike, set before the application starts.
// The automatic scale needs the screen, which only an application can see: a first application,
// made and ended before the real one, looks at it.
#pragma once

namespace lumiread {

// Before the QApplication exists: reads the adults' choice and the input surface from the user's
// settings of this machine and sets the scale for the screen the window shows on (monitor counted
// from 1, 0 the main one). A scale the environment already sets is the desktop's say and stays
// as it is. argc and argv as the application is given them (left as they are).
void SetWindowScaleBeforeStart(int argc, char** argv, int monitor);

}  // namespace lumiread
