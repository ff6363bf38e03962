// The file dialogs the player opens. They reach the disk, so a child at a kiosk must not find a
// way out in them: Qt's own dialog (the same on every desktop, whatever the platform's would
// allow), read-only (no rename, delete or new folder), window-modal without a loop of its own,
// deleted when closed. Where the player suggests a place, it is the reader's documents folder.
#pragma once

#include <QFileDialog>
#include <QString>
#include <functional>

class QWidget;

namespace lumiread {

enum class FileDialogMode { kOpen, kSave };

// The reader's documents folder (XDG), or the home folder when the desktop names none or it is
// not there.
QString DocumentsFolder();

// A dialog over parent starting at start (a folder, or a file in one); open it with open() and
// take its fileSelected. A save dialog adds default_suffix to a name typed without one.
QFileDialog* NewFileDialog(QWidget* parent, const QString& caption, const QString& start,
                           const QString& filter, FileDialogMode mode, const QString& default_suffix = {});

// A file that could not be written: a box over parent saying so in text (which names the
// file, as plain text), offering to choose another place; again runs when the reader takes it.
void OfferAnotherPlace(QWidget* parent, const QString& caption, const QString& text,
                       std::function<void()> again);

}  // namespace lumiread
