// Every dialog the player opens on the sample book, walked as a reader reaches it, shows no
// English: the player's own texts are Russian, and Qt's (file and print dialogs, standard
// buttons, the page's alert, confirm and prompt boxes) come from the translations it loads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "support/event_waits.h"
#include "support/temp_folder.h"
#include "ui/kiosk/settings_dialog.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/player/qt_translations.h"
#include "ui/report/file_dialog.h"
#include "ui/views/page_pane.h"
#include "ui/web/html_view.h"

namespace lumiread {
namespace {

constexpr int kDialogWaitMs = 30000;

// Words in Latin letters that are no English: names and file types.
const std::set<QString> kNames = {QStringLiteral("CSV"),  QStringLiteral("csv"),  QStringLiteral("PDF"),
                                  QStringLiteral("pdf"),  QStringLiteral("MP"),   QStringLiteral("mp"),
                                  QStringLiteral("json"), QStringLiteral("JSON"), QStringLiteral("Lumiread")};

void AddLatinWords(const QString& where, const QString& text, QStringList& found) {
  static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{2,}"));
  for (const QRegularExpressionMatch& match : kWord.globalMatch(text)) {
    if (!kNames.contains(match.captured())) found << QStringLiteral("%1: «%2»").arg(where, text);
  }
}

// What a reader reads in a dialog: its title, labels, buttons and their tool tips, group
// titles, tabs, list headers and choices; not what the reader typed, nor names of files and
// folders the file system gives.
QStringList EnglishIn(QWidget* dialog) {
  QStringList found;
  const QString name = QString::fromLatin1(dialog->metaObject()->className());
  AddLatinWords(name + " title", dialog->windowTitle(), found);
  for (QWidget* widget : dialog->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(dialog)) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) AddLatinWords(name, label->text(), found);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      AddLatinWords(name, button->text(), found);
      AddLatinWords(name + " tool tip", button->toolTip(), found);
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) AddLatinWords(name, group->title(), found);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) AddLatinWords(name, edit->placeholderText(), found);
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i) AddLatinWords(name, tabs->tabText(i), found);
    }
    if (auto* header = qobject_cast<QHeaderView*>(widget); header != nullptr && header->model() != nullptr) {
      for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i))
          AddLatinWords(name, header->model()->headerData(i, header->orientation()).toString(), found);
      }
    }
    // The file dialog's folder list holds paths; its other lists are Qt's words.
    if (auto* combo = qobject_cast<QComboBox*>(widget);
        combo != nullptr && !combo->isEditable() && combo->objectName() != QLatin1String("lookInCombo")) {
      for (int i = 0; i < combo->count(); ++i) AddLatinWords(name, combo->itemText(i), found);
    }
  }
  return found;
}

class RussianDialogsTest : public ::testing::Test, public QObject {
 protected:
  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    command_line_ = ParseProcessArguments(
        {"lumiread", "--book", SAMPLE_BOOK, "--goto", "/Счёт/Считаем до пяти", "/nosplash"});
    command_line_.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
    app_ = std::make_unique<PlayerApp>(command_line_, MessageOutput::kBoxes);
    ASSERT_NE(frame(), nullptr) << app_->failure();
    ASSERT_TRUE(testing::SignalWait()
                    .On(&frame()->page(), &PageController::DocumentShown)
                    .Until([&] { return frame()->page().page_document_shown(); }, kDialogWaitMs));
    ASSERT_TRUE(testing::SignalWait()
                    .OnEvent(frame(), QEvent::Show)
                    .Until([&] { return frame()->isVisible(); }, kDialogWaitMs));
    qApp->installEventFilter(this);
  }
  void TearDown() override {
    qApp->removeEventFilter(this);
    app_.reset();
    ResetBookStoresForTest();
  }

  MainWindow* frame() const { return app_->main_window(); }

  // Every dialog that shows is read once its show is handled (from inside its own loop, for
  // one that waits), then closed; a settings dialog first opens its password form.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr && dialog->isWindow()) {
      QTimer::singleShot(0, this, [this, dialog = QPointer<QDialog>(dialog)] {
        if (dialog == nullptr) return;
        ++dialogs_;
        english_ << EnglishIn(dialog);
        if (wait_ != nullptr) wait_->Notify();
        if (auto* print = qobject_cast<QPrintDialog*>(dialog.data())) {
          if (auto* file = print->findChild<QLineEdit*>(QStringLiteral("filename")))
            print_file_ = file->text();
        }
        if (auto* settings = qobject_cast<SettingsDialog*>(dialog.data()))
          settings->button(SettingsControl::kChangePassword)->click();
        if (dialog != nullptr) dialog->reject();
      });
    }
    return false;
  }

  // Runs the step and waits until a dialog it opened was read.
  void Walk(const std::function<void()>& step) {
    const int before = dialogs_;
    testing::SignalWait wait;
    wait_ = &wait;
    step();
    EXPECT_TRUE(wait.Until([&] { return dialogs_ > before; }, kDialogWaitMs));
    wait_ = nullptr;
  }

  testing::TempFolder home_{"lumiread-russian"};
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
  int dialogs_ = 0;
  QStringList english_;
  testing::SignalWait* wait_ = nullptr;  // told when a dialog was read
  QString print_file_;                   // where the print dialog offers to print to a file
};

TEST_F(RussianDialogsTest, NoDialogOfThePlayerShowsEnglish) {
  for (const CommandId id : {CommandId::kSaveMarks, CommandId::kLoadMarks, CommandId::kAudioOpen,
                             CommandId::kPrint, CommandId::kOptions, CommandId::kParentOptions,
                             CommandId::kStatistics, CommandId::kSummary, CommandId::kNotes}) {
    SCOPED_TRACE(CommandName(id));
    Walk([&] { frame()->commands().Run(id); });
  }
  // The page's own boxes, each waiting for its answer as a page expects.
  QWebEnginePage* page = frame()->page_pane()->html_view()->page();
  for (const char* script : {"alert('Молодец!')", "confirm('Ещё раз?')", "prompt('Как тебя зовут?', '')"}) {
    SCOPED_TRACE(script);
    Walk([&] { page->runJavaScript(QString::fromUtf8(script)); });
  }
  EXPECT_GE(dialogs_, 13);
  // Files go where the reader's files go.
  EXPECT_TRUE(print_file_.startsWith(QDir(DocumentsFolder()).absolutePath())) << print_file_.toStdString();
  EXPECT_TRUE(english_.isEmpty()) << english_.join(QLatin1Char('\n')).toStdString();
}

// The page's boxes are the player's: titled with the book's caption, the page's text as it
// is written, the buttons in the book's language.
TEST_F(RussianDialogsTest, APagesConfirmIsThePlayersOwnBox) {
  QString title, text, cancel;
  bool plain = false;
  const auto read = [&](QDialog* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (box == nullptr) return;
    title = box->windowTitle();
    text = box->text();
    plain = box->textFormat() == Qt::PlainText;
    if (QAbstractButton* button = box->button(QMessageBox::Cancel)) cancel = button->text();
  };
  qApp->removeEventFilter(this);
  struct Reader : QObject {
    std::function<void(QDialog*)> read;
    bool eventFilter(QObject* watched, QEvent* event) override {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (event->type() == QEvent::Show && dialog != nullptr) {
        QTimer::singleShot(0, this, [this, dialog = QPointer<QDialog>(dialog)] {
          if (dialog == nullptr) return;
          read(dialog);
          dialog->reject();
        });
      }
      return false;
    }
  } reader;
  reader.read = read;
  qApp->installEventFilter(&reader);
  std::optional<QVariant> answer = testing::EvaluateScript(
      frame()->page_pane()->html_view()->page(), QStringLiteral("confirm('<b>Ещё</b> раз?')"), kDialogWaitMs);
  qApp->removeEventFilter(&reader);
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->toBool());
  EXPECT_EQ(title, frame()->windowTitle());
  EXPECT_EQ(text, QStringLiteral("<b>Ещё</b> раз?"));
  EXPECT_TRUE(plain);
  EXPECT_EQ(cancel, QStringLiteral("Отмена"));
}

// A book with language=ua gets Qt's Ukrainian texts; the player's start is Russian.
TEST(QtTranslationsTest, RussianOrUkrainianAsTheBookSays) {
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  const auto ok = [] { return QCoreApplication::translate("QPlatformTheme", "OK"); };
  {
    QtTranslations translations;
    EXPECT_TRUE(translations.Use(QStringLiteral("ru")).isEmpty());
    EXPECT_EQ(cancel(), QStringLiteral("Отмена"));
    EXPECT_EQ(ok(), QStringLiteral("ОК"));
    EXPECT_TRUE(translations.Use(QStringLiteral("uk")).isEmpty());
    EXPECT_EQ(cancel(), QStringLiteral("Скасувати"));
    EXPECT_NE(ok(), QStringLiteral("ОК"));
    EXPECT_EQ(QLocale().language(), QLocale::Ukrainian);
  }
  EXPECT_EQ(cancel(), QStringLiteral("Cancel")) << "the translations go with their owner";
  QLocale::setDefault(QLocale(QLocale::Russian));
}

}  // namespace
}  // namespace lumiread
