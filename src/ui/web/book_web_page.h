// The profile and the page every book page, title page and movie is shown in.
#pragma once

#include "ui/web/closed_profile.h"

class QWebEngineProfile;

namespace lumiread {

// The profile of every book page: off the record, with the run-folder scheme and unknown
// schemes (go://, inner://...) let through to the navigation checks. Created on first use;
// needs the QApplication.
QWebEngineProfile* GetHtmlProfile();

// A page of that profile running the injected page script (page_script.h) in every document.
// The script is the page's own, not the profile's: the engine hands a profile's scripts to a
// renderer process only when it first starts, so a renderer started again after one ended
// would run the book without it.
class BookWebPage : public ClosedPage {
 public:
  explicit BookWebPage(QObject* parent);
};

}  // namespace lumiread
