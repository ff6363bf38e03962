/*
 * Builds a dialog with a plain-text prompt, an editor prefilled with text, and OK and Cancel
 * buttons; callers read text() once accepted.
 */
#include "ui/marks/text_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lumiread {

TextDialog::TextDialog(const QString& caption, const QString& prompt, const QString& text, QWidget* parent)
    : QDialog(parent), editor_(new QPlainTextEdit(text, this)) {
  setWindowTitle(caption);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(prompt, this);
  label->setTextFormat(Qt::PlainText);  // a mark's text, a book's title
  label->setWordWrap(true);
  layout->addWidget(label);
  layout->addWidget(editor_);
  layout->addWidget(buttons);
  resize(480, 320);
}

QString TextDialog::text() const { return editor_->toPlainText(); }

}  // namespace lumiread
