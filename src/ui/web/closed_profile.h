// The closed room every web view of the player lives in: a book is untrusted content, so
// nothing it shows reaches the network, the disk outside the run folder or another program.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

class QObject;
class QWebEngineProfile;

namespace lumiread {

// Addresses a page or movie tried to open outside the book, at info level: off unless the run
// is verbose (SetRefusalLogEnabled, or QT_LOGGING_RULES="lumiread.refused.info=true").
Q_DECLARE_LOGGING_CATEGORY(RefusalLog)

void SetRefusalLogEnabled(bool enabled);

// Logs that page (the document's address) was refused address: each address once per page,
// and a bounded number of them, so a page that floods requests floods no log.
void LogRefusedAddress(const QUrl& page, const QString& address);

// Whether the engine may load address at all: the player's own scheme and what a page makes
// of its own bytes (data:, blob:); never http(s), ws(s), ftp, file or any other scheme.
bool StaysInTheBook(const QUrl& address);

// Switches the engine's own network features off for every profile (background networking,
// name lookups, peer connections past the request interceptor). Works only before the engine
// starts, which it does with its first profile: the program calls it before anything else of
// the engine; NewClosedProfile calls it too.
void SwitchEngineNetworkOff();

// A new off-the-record profile sealed by SealWebProfile. Every profile showing the book's
// pages comes from here.
QWebEngineProfile* NewClosedProfile(QObject* parent);

// Serves the player's scheme in profile and refuses every request that leaves the book
// (StaysInTheBook), with SwitchProfileFeaturesOff.
void SealWebProfile(QWebEngineProfile* profile);

// The engine's features that reach out by themselves, off in profile: DNS prefetch,
// spell-check dictionaries, page icons, hyperlink pings, non-public WebRTC routes, remote and
// file access of local content, drops that navigate. For a profile that serves its own scheme
// and intercepts its own requests (the help window).
void SwitchProfileFeaturesOff(QWebEngineProfile* profile);

// A page that opens no dialog of the desktop: a file input gets no files, so a page reads none
// of the reader's files and a child reaches no file dialog through it. Every view of the
// player's shows its pages in one (BookWebPage, the help window's page).
class ClosedPage : public QWebEnginePage {
 public:
  ClosedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                          const QStringList& accepted_mime_types) override;
};

}  // namespace lumiread
