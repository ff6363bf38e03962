#include "ui/web/book_web_page.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "ui/web/closed_profile.h"
#include "ui/web/page_script.h"

namespace lumiread {

QWebEngineProfile* GetHtmlProfile() {
  static QWebEngineProfile* profile = [] {
    QWebEngineProfile* p = NewClosedProfile(qApp);
    QWebEngineSettings* settings = p->settings();
    // Without this the engine drops go:// and inner:// navigations before anyone sees them.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // A page that cannot load stays blank rather than showing the engine's own page.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // A printed page leaves out its background unless the reader asks for it.
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, false);
    return p;
  }();
  return profile;
}

BookWebPage::BookWebPage(QObject* parent) : ClosedPage(GetHtmlProfile(), parent) {
  QWebEngineScript script;
  script.setName(QStringLiteral("lumiread-page"));
  script.setSourceCode(PageScriptSource());
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  scripts().insert(script);
}

QWidget* BookWebPage::DialogOwner() const {
  auto* view = qobject_cast<QWidget*>(parent());
  return view != nullptr ? view->window() : nullptr;
}

QString BookWebPage::DialogCaption() const {
  const QWidget* owner = DialogOwner();
  return owner != nullptr ? owner->windowTitle() : QString();
}

// The page waits for the answer, so the boxes wait too, as the engine's own would.
void BookWebPage::javaScriptAlert(const QUrl&, const QString& text) {
  QMessageBox box(QMessageBox::Information, DialogCaption(), text, QMessageBox::Ok, DialogOwner());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool BookWebPage::javaScriptConfirm(const QUrl&, const QString& text) {
  QMessageBox box(QMessageBox::Question, DialogCaption(), text, QMessageBox::Ok | QMessageBox::Cancel,
                  DialogOwner());
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Ok;
}

bool BookWebPage::javaScriptPrompt(const QUrl&, const QString& text, const QString& value, QString* result) {
  QInputDialog dialog(DialogOwner());
  dialog.setWindowTitle(DialogCaption());
  dialog.setLabelText(text);
  for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  dialog.setTextValue(value);
  if (dialog.exec() != QDialog::Accepted) return false;
  *result = dialog.textValue();
  return true;
}

}  // namespace lumiread
