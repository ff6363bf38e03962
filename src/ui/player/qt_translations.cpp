/*
 * Installs Qt's catalogues for a language and owns the translators, so that the next call or the
 * destruction can remove them.
 */
#include "ui/player/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace lumiread {

QtTranslations::~QtTranslations() { Remove(); }

void QtTranslations::Remove() {
  // Each translator is taken out of the application before clear() deletes it.
  for (const auto& translator : installed_) QCoreApplication::removeTranslator(translator.get());
  installed_.clear();
}

QStringList QtTranslations::Use(const QString& language) {
  // The earlier translators go first, so switching from one language to another does not leave
  // both installed.
  Remove();
  const QLocale locale(language);
  QLocale::setDefault(locale);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  QStringList missing;
  for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
    auto translator = std::make_unique<QTranslator>();
    // For "ru" this looks for qtbase_ru.qm and qtwebengine_ru.qm in Qt's translations folder; a
    // catalogue that is not found is listed and skipped.
    if (!translator->load(locale, catalogue, QStringLiteral("_"), folder)) {
      missing << QStringLiteral("%1/%2_%3.qm").arg(folder, catalogue, language);
      continue;
    }
    QCoreApplication::installTranslator(translator.get());
    installed_.push_back(std::move(translator));
  }
  // Installed last, so asked first.
  if (language == QLatin1String("ru")) {
    installed_.push_back(std::make_unique<RussianButtonTranslator>());
    QCoreApplication::installTranslator(installed_.back().get());
  }
  return missing;
}

QString RussianButtonTranslator::translate(const char* context, const char* source_text, const char*,
                                           int) const {
  if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(source_text, "OK") == 0) return QStringLiteral("ОК");
  // An empty result lets Qt ask the next translator for the text.
  return {};
}

}  // namespace lumiread
