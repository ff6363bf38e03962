// A small dialog that edits one text: a mark's note, or the book's notes ("Заметки").
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace lumiread {

class TextDialog : public QDialog {
  Q_OBJECT

 public:
  // caption is the window's title, prompt the line above the text.
  TextDialog(const QString& caption, const QString& prompt, const QString& text, QWidget* parent = nullptr);

  QString text() const;
  QPlainTextEdit* editor() const { return editor_; }

 private:
  QPlainTextEdit* editor_;
};

}  // namespace lumiread
