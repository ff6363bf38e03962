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
// would run the book without it. A page's alert(), confirm() and prompt() are the player's own
// boxes over the view's window, titled with its title (the book's caption), their buttons in
// the language of Qt's installed translation, the page's text shown as plain text.
class BookWebPage : public ClosedPage {
 public:
  explicit BookWebPage(QObject* parent);

 protected:
  void javaScriptAlert(const QUrl& page, const QString& text) override;
  bool javaScriptConfirm(const QUrl& page, const QString& text) override;
  bool javaScriptPrompt(const QUrl& page, const QString& text, const QString& value,
                        QString* result) override;

 private:
  // The window the page shows in (null before it shows in one) and its title.
  QWidget* DialogOwner() const;
  QString DialogCaption() const;
};

}  // namespace lumiread
