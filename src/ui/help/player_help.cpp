/*
 * Builds the player's own help as two HTML pages, a guide and an About page, in Russian or
 * Ukrainian, and returns them with a two-topic table of contents for HelpWindow. Every text is
 * written as a Text pair, and a Writer picks one side according to the language flag. Page wraps
 * each body in one shared HTML frame and style. The guide's key table is generated from the
 * command table rather than written by hand. The About page adds a fixed table of components and
 * licences to the version and the book's caption.
 */
#include "ui/help/player_help.h"

#include <QStringList>
#include <set>
#include <string>

#include "ui/commands/command_table.h"

namespace lumiread {
namespace {

// The texts of both languages side by side, chosen once.
struct Text {
  // Both strings are UTF-8 literals; they are converted only when a Writer picks one.
  const char* russian;
  const char* ukrainian;
};

class Writer {
 public:
  explicit Writer(bool ukrainian) : ukrainian_(ukrainian) {}
  QString operator()(const Text& text) const {
    return QString::fromUtf8(ukrainian_ ? text.ukrainian : text.russian);
  }

 private:
  bool ukrainian_;
};

QString Page(const QString& title, const QString& body) {
  // The title fills both %1 places, the <title> and the <h1>, and is escaped. body goes in as it
  // is, because callers pass HTML whose outside parts they have already escaped.
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
             "body{font-family:sans-serif;margin:1.5em 2em;line-height:1.45;max-width:48em}"
             "h1{font-size:1.5em}h2{font-size:1.15em;margin-top:1.4em}"
             "table{border-collapse:collapse}td{padding:.2em 1em .2em 0;vertical-align:top}"
             "kbd{font-family:monospace;border:1px solid #999;border-radius:3px;padding:0 .3em}"
             "</style></head><body><h1>%1</h1>%2</body></html>")
      .arg(title.toHtmlEscaped(), body);
}

// The label of an item without its accelerator mark and its key.
QString PlainLabel(std::u16string_view label) {
  QString text = QString::fromUtf16(label.data(), static_cast<qsizetype>(label.size()));
  // Keeps the part before the first tab, removes every '&' and drops a trailing "...":
  // "&Find...\tCtrl+F" gives "Find".
  text = text.section(QLatin1Char('\t'), 0, 0);
  text.remove(QLatin1Char('&'));
  if (text.endsWith(QStringLiteral("..."))) text.chop(3);
  return text;
}

// Every key that runs a command, once, with the command it runs.
QString KeyTable(bool ukrainian) {
  QString rows;
  std::set<QString> seen;
  for (const CommandRow& row : CommandRows()) {
    // Inert rows run no command, so they get no line in the table.
    if (row.inert) continue;
    const std::u16string_view label = LabelOf(row, ukrainian);
    QString key = QString::fromUtf16(row.shortcut.data(), static_cast<qsizetype>(row.shortcut.size()));
    // A row without its own shortcut takes the key from its label: everything after the first tab,
    // since section with no end index runs to the last field.
    if (key.isEmpty())
      key = QString::fromUtf16(label.data(), static_cast<qsizetype>(label.size()))
                .section(QLatin1Char('\t'), 1);
    // A key already listed is skipped, so the first row in CommandRows order names it. Rows with
    // no key at all are left out.
    if (key.isEmpty() || !seen.insert(key).second) continue;
    // Both cells are escaped, so a key such as "Ctrl+<" shows as text.
    rows += QStringLiteral("<tr><td><kbd>%1</kbd></td><td>%2</td></tr>")
                .arg(key.toHtmlEscaped(), PlainLabel(label).toHtmlEscaped());
  }
  return QStringLiteral("<table>%1</table>").arg(rows);
}

QString Guide(bool ukrainian) {
  const Writer t(ukrainian);
  QString body;
  body +=
      QStringLiteral("<p>%1</p>")
          .arg(t(
              {"Слева — содержание книги, справа — её страница. Щёлкните раздел в содержании, чтобы открыть "
               "его. Упражнения проверяют ответ сами; решённые отмечены в содержании зелёной галочкой, "
               "начатые с ошибкой — оранжевым кружком.",
               "Ліворуч — зміст книги, праворуч — її сторінка. Клацніть розділ у змісті, щоб відкрити його. "
               "Вправи перевіряють відповідь самі; розв'язані позначені у змісті зеленою галочкою, розпочаті "
               "з помилкою — помаранчевим кружечком."}));
  // The key table follows the heading directly, outside any paragraph.
  body += QStringLiteral("<h2>%1</h2>").arg(t({"Клавиши", "Клавіші"})) + KeyTable(ukrainian);
  // These menu texts carry <b> markup and go into the page unescaped; only the title, the caption
  // and the table cells are escaped.
  body +=
      QStringLiteral("<h2>%1</h2><ul><li>%2</li><li>%3</li><li>%4</li><li>%5</li><li>%6</li></ul>")
          .arg(t({"Меню", "Меню"}),
               t({"<b>Книга</b>: поиск, закладки и пометки, конспект и заметки, печать страницы.",
                  "<b>Книга</b>: пошук, закладки й позначки, конспект і нотатки, друк сторінки."}),
               t({"<b>Вид</b>: размер шрифта, содержание (скрыть или развернуть), весь экран.",
                  "<b>Вигляд</b>: розмір шрифту, зміст (сховати чи розгорнути), весь екран."}),
               t({"<b>Родители</b>: статистика ответов (таблица, диаграмма по дням, сохранение в CSV) и "
                  "настройки взрослых (пароль, папка данных, выключение компьютера).",
                  "<b>Батьки</b>: статистика відповідей (таблиця, діаграма за днями, збереження в CSV) і "
                  "налаштування дорослих (пароль, тека даних, вимкнення комп'ютера)."}),
               t({"<b>Аудио</b>: фоновая музыка и громкость.", "<b>Аудіо</b>: фонова музика й гучність."}),
               t({"<b>Помощь</b>: эта инструкция и сведения о программе.",
                  "<b>Допомога</b>: ця інструкція та відомості про програму."}));
  body +=
      QStringLiteral("<h2>%1</h2><p>%2</p>")
          .arg(
              t({"Закладки и пометки", "Закладки й позначки"}),
              t({"<kbd>Ctrl+B</kbd> кладёт закладку на открытую страницу. Выделите текст на странице и "
                 "нажмите "
                 "<kbd>Ctrl+W</kbd> — он станет пометкой, к которой можно написать заметку. Всё это видно на "
                 "вкладке «Пометки» и сохраняется само. <kbd>Ctrl+E</kbd> добавляет выделенный текст в "
                 "конспект.",
                 "<kbd>Ctrl+B</kbd> кладе закладку на відкриту сторінку. Виділіть текст на сторінці й "
                 "натисніть "
                 "<kbd>Ctrl+W</kbd> — він стане позначкою, до якої можна написати нотатку. Усе це видно на "
                 "вкладці «Пометки» і зберігається саме. <kbd>Ctrl+E</kbd> додає виділений текст до "
                 "конспекту."}));
  body +=
      QStringLiteral("<h2>%1</h2><p>%2</p>")
          .arg(t({"Поиск", "Пошук"}),
               t({"<kbd>Ctrl+F</kbd> открывает вкладку «Поиск». Наберите слова — книга найдёт страницы, где "
                  "они "
                  "есть в любой форме («задачи» найдёт «задача»). Щелчок по найденному открывает страницу и "
                  "выделяет слово; очистите поле, чтобы снять выделение.",
                  "<kbd>Ctrl+F</kbd> відкриває вкладку «Поиск». Наберіть слова — книга знайде сторінки, де "
                  "вони "
                  "є в будь-якій формі. Клацання по знайденому відкриває сторінку й виділяє слово; очистіть "
                  "поле, щоб зняти виділення."}));
  return Page(t({"Инструкция", "Інструкція"}), body);
}

QString About(const QString& caption, bool ukrainian) {
  const Writer t(ukrainian);
  struct Component {
    const char* name;
    const char* licence;
  };
  // What the program links or ships: the player's licence follows from these.
  static constexpr Component kComponents[] = {
      {"Qt 6 (Widgets, WebEngine, Charts, PrintSupport)",
       "GNU LGPL 3; Qt WebEngine includes Chromium (BSD-style licences)"},
      {"Ruffle", "MIT / Apache 2.0"},
      {"Xapian", "GNU GPL 2 or later"},
      {"libsodium", "ISC"},
      {"mpg123", "GNU LGPL 2.1"},
      {"zlib", "zlib"},
      {"CHMLib", "GNU LGPL 2.1 or later"},
      {"eSpeak NG", "GNU GPL 3 or later"},
      {"libseccomp", "GNU LGPL 2.1"},
      {"ALSA", "GNU LGPL 2.1 or later"},
      {"CLI11", "BSD 3-Clause"},
      {"nlohmann/json", "MIT"},
  };
  QString rows;
  // Each component becomes one escaped two-cell row, in the table's order.
  for (const Component& component : kComponents) {
    rows += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                .arg(QString::fromUtf8(component.name).toHtmlEscaped(),
                     QString::fromUtf8(component.licence).toHtmlEscaped());
  }
  QString body;
  // LUMIREAD_VERSION has to expand to a string literal, because QStringLiteral needs one at
  // compile time.
  body += QStringLiteral("<p><b>Lumiread</b> %1 %2</p>")
              .arg(t({"версия", "версія"}), QStringLiteral(LUMIREAD_VERSION));
  // The caption is escaped, so any markup in it shows as text.
  body += QStringLiteral("<p>%1: <b>%2</b></p>").arg(t({"Книга", "Книга"}), caption.toHtmlEscaped());
  body +=
      QStringLiteral("<p>%1</p>")
          .arg(
              t({"Программа для чтения интерактивных книг для детей: страницы, упражнения, мультфильмы, "
                 "звук и статистика ответов для родителей.",
                 "Програма для читання інтерактивних книжок для дітей: сторінки, вправи, мультфільми, звук і "
                 "статистика відповідей для батьків."}));
  body += QStringLiteral("<h2>%1</h2><table>%2</table>")
              .arg(t({"Компоненты и их лицензии", "Компоненти та їхні ліцензії"}), rows);
  return Page(t({"О программе", "Про програму"}), body);
}

}  // namespace

OwnHelpPages PlayerHelpPages(const QString& caption, bool ukrainian) {
  const Writer t(ukrainian);
  OwnHelpPages own;
  // The Locals drop the leading '/' (kPlayerGuidePage + 1 is "lumiread/guide.htm"), like sitemap
  // Locals. HelpObjectPath in the window puts the '/' back, so a chosen topic finds its key
  // "/lumiread/guide.htm" in pages.
  own.contents = {{t({"Инструкция", "Інструкція"}).toStdU16String(), kPlayerGuidePage + 1, 0},
                  {t({"О программе", "Про програму"}).toStdU16String(), kPlayerAboutPage + 1, 0}};
  // toStdString gives UTF-8, which matches the page's meta charset.
  own.pages[kPlayerGuidePage] = Guide(ukrainian).toStdString();
  own.pages[kPlayerAboutPage] = About(caption, ukrainian).toStdString();
  return own;
}

}  // namespace lumiread
