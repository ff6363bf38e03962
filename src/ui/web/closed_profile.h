// The closed room every web view of the player lives in: a book is untrusted content, so
// nothing it shows reaches the network, the disk outside the run folder or another program.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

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

// A new off-the-record profile sealed by SealWebProfile. Every profile the player uses comes
// from here: the first call also switches the engine's own network features off, which only
// works before the engine starts (it starts with its first profile).
QWebEngineProfile* NewClosedProfile(QObject* parent);

// Serves the player's scheme in profile and refuses every request that leaves the book
// (StaysInTheBook), with the engine's features that reach out by themselves switched off:
// DNS prefetch, spell-check dictionaries, page icons, hyperlink pings, non-public WebRTC routes.
void SealWebProfile(QWebEngineProfile* profile);

}  // namespace lumiread
