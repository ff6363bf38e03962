// Qt's own texts in the book's language: the file and print dialogs, the standard buttons of
// every box, the web engine's menus and messages. The player's own texts are Russian or
// Ukrainian already; without these, what Qt says would be English.
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <vector>

namespace lumiread {

class QtTranslations {
 public:
  QtTranslations() = default;
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;
  ~QtTranslations();

  // Installs Qt's and the web engine's translations for language ("ru", "uk") in place of the
  // ones installed before, and makes it the default locale, which the web engine takes when it
  // starts (its first page). The names of the files that could not be loaded; empty when all
  // were.
  QStringList Use(const QString& language);

 private:
  void Remove();

  std::vector<std::unique_ptr<QTranslator>> installed_;
};

// What Qt's Russian catalogue leaves in Latin letters: the "OK" of every button box and message
// box, which Russian desktops spell "ОК".
class RussianButtonTranslator : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source_text, const char* disambiguation = nullptr,
                    int n = -1) const override;
};

}  // namespace lumiread
