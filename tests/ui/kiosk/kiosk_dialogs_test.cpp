// The kiosk's dialogs on their own: the settings dialog's layout and buttons, the password
// question with its wait after wrong tries, the new-password form.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "app/settings_store.h"
#include "folders/whole_file.h"
#include "parental/adult_password.h"
#include "support/temp_folder.h"
#include "ui/kiosk/change_password_dialog.h"
#include "ui/kiosk/password_dialog.h"
#include "ui/kiosk/settings_dialog.h"
#include "ui/layout/window_scale.h"
#include "ui/layout/window_scale_setting.h"

namespace lumiread {
namespace {

TEST(SettingsDialogTest, ButtonsInDialogUnitsReportTheirRequests) {
  SettingsDialog dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройки"));
  const QFontMetrics metrics(dialog.font());
  // Base units come from the dialog's own font: the width of the 52-letter alphabet and the line
  // height. The expected pixel rectangles therefore follow whatever font the dialog gets.
  const DialogBaseUnits base = DialogBaseUnitsOf(
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
      metrics.height());
  const Size size = DialogUnitsToPixels(kSettingsDialogUnits, base);
  EXPECT_EQ(dialog.size(), QSize(size.width, size.height));
  // Each control's rectangle in dialog units is converted with the same base units and must equal
  // the widget's geometry. The read-aloud box and the scale combo are not buttons, so they are
  // fetched by their own accessors.
  for (const DialogControl& control : kSettingsDialogControls) {
    QWidget* widget = dialog.button(control.control);
    if (control.control == SettingsControl::kReadAloud) widget = dialog.read_aloud_box();
    if (control.control == SettingsControl::kScale) widget = dialog.scale();
    if (widget == nullptr) continue;  // the frame and the labels
    const Rect pixels = DialogUnitsToPixels(control.units, base);
    EXPECT_EQ(widget->geometry(), QRect(pixels.x, pixels.y, pixels.width, pixels.height));
  }
  for (const SettingsControl control : {SettingsControl::kClose, SettingsControl::kChangePassword,
                                        SettingsControl::kFileManager, SettingsControl::kShutDown})
    EXPECT_NE(dialog.button(control), nullptr);
  EXPECT_EQ(dialog.button(SettingsControl::kChangePassword)->text(), QStringLiteral("Изменить пароль..."));
  EXPECT_EQ(dialog.button(SettingsControl::kShutDown)->text(), QStringLiteral("Выключить компьютер"));
  EXPECT_TRUE(dialog.button(SettingsControl::kClose)->isDefault());
  EXPECT_EQ(dialog.read_aloud_box()->text(), QStringLiteral("Чтение вслух"));

  QSignalSpy password(&dialog, &SettingsDialog::ChangePasswordRequested);
  QSignalSpy files(&dialog, &SettingsDialog::FileManagerRequested);
  QSignalSpy shut_down(&dialog, &SettingsDialog::ShutDownRequested);
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  // open() shows the dialog without blocking, so the clicks below run in this thread and
  // visibility can be checked after each one.
  dialog.open();
  dialog.button(SettingsControl::kChangePassword)->click();
  dialog.button(SettingsControl::kFileManager)->click();
  dialog.button(SettingsControl::kShutDown)->click();
  EXPECT_EQ(password.count(), 1);
  EXPECT_EQ(files.count(), 1);
  EXPECT_EQ(shut_down.count(), 1);
  EXPECT_TRUE(dialog.isVisible()) << "the buttons leave the dialog open";
  dialog.button(SettingsControl::kClose)->click();
  EXPECT_EQ(accepted.count(), 1);
  EXPECT_FALSE(dialog.isVisible());
}

// The scale: the stored choice shown, a new one kept at once; a dialog nobody bound offers none.
TEST(SettingsDialogTest, TheScaleGoesToTheUsersSettings) {
  SettingsDialog alone(nullptr);
  EXPECT_FALSE(alone.scale()->isEnabled());

  SettingsStore user_config;
  // 150 is stored before binding, so the bound combo must show "150 %" as its current entry.
  StoreScaleChoice(user_config, 150);
  int saves = 0;
  SettingsDialog dialog(nullptr);
  QComboBox* scale = dialog.scale();
  // The callback counts saves. Each activated signal stores the choice and calls it once, so the
  // two activations below give two saves.
  BindScaleChoice(*scale, user_config, [&] { ++saves; });
  ASSERT_EQ(scale->count(), static_cast<int>(kScaleChoices.size()));
  EXPECT_EQ(scale->itemText(0), QStringLiteral("Автоматически"));
  EXPECT_EQ(scale->currentText(), QStringLiteral("150 %"));
  EXPECT_TRUE(scale->isEnabled());
  scale->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, which Qt sends only for a user's pick, so the test
  // emits it by hand. Index 0 is the automatic entry and stores kAutomaticScale.
  emit scale->activated(0);
  EXPECT_EQ(StoredScaleChoice(user_config), kAutomaticScale);
  emit scale->activated(scale->findText(QStringLiteral("300 %")));
  EXPECT_EQ(StoredScaleChoice(user_config), 300);
  EXPECT_EQ(saves, 2);
}

class PasswordDialogTest : public ::testing::Test {
 protected:
  // Every test starts with the password file set to "секрет" in its own temporary folder.
  void SetUp() override { ASSERT_TRUE(password_.Set("секрет")); }

  // Fills the entry and clicks OK, as a reader would.
  void Type(PasswordDialog& dialog, const QString& text) {
    dialog.entry()->setText(text);
    dialog.ok_button()->click();
  }

  testing::TempFolder folder_{"lumiread-kiosk"};
  // Declared after folder_ so that folder_ exists when the password's path is built from it, since
  // members are initialised in declaration order.
  AdultPassword password_{AdultPasswordPath(folder_.dir())};
  // Kept outside the dialogs, so the count of wrong tries and any wait carry over to a new dialog
  // built on it.
  PasswordAttempts attempts_;
};

TEST_F(PasswordDialogTest, OnlyTheRightPasswordAccepts) {
  PasswordDialog dialog(password_, attempts_, nullptr);
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  dialog.open();
  Type(dialog, QStringLiteral("секрет!"));
  EXPECT_EQ(accepted.count(), 0);
  EXPECT_EQ(dialog.status(), QStringLiteral("Неверный пароль."));
  // A wrong try also clears the entry.
  EXPECT_TRUE(dialog.entry()->text().isEmpty());
  Type(dialog, QStringLiteral("секрет"));
  EXPECT_EQ(accepted.count(), 1);
  EXPECT_EQ(attempts_.wrong_in_a_row(), 0);
}

TEST_F(PasswordDialogTest, ThirdWrongTryMakesTheNextWait) {
  PasswordDialog dialog(password_, attempts_, nullptr);
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  dialog.open();
  // Three wrong tries disable OK and start a 30-second wait.
  for (int i = 0; i < 3; ++i) Type(dialog, QStringLiteral("нет"));
  EXPECT_FALSE(dialog.ok_button()->isEnabled());
  EXPECT_TRUE(dialog.status().contains(QStringLiteral("Следующая попытка через 30 с")))
      << dialog.status().toStdString();
  // Even the right password waits; a new dialog remembers the wait.
  Type(dialog, QStringLiteral("секрет"));
  EXPECT_EQ(accepted.count(), 0);
  PasswordDialog again(password_, attempts_, nullptr);
  EXPECT_FALSE(again.ok_button()->isEnabled());
}

TEST_F(PasswordDialogTest, DamagedFileIsExplained) {
  const std::string text = "garbage";
  // Overwriting the file with text that is not a stored password makes the check report damage,
  // naming the file's path, instead of a wrong password.
  ASSERT_TRUE(WriteWholeFile(password_.path(), text.data(), text.size()));
  PasswordDialog dialog(password_, attempts_, nullptr);
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  dialog.open();
  Type(dialog, QStringLiteral("секрет"));
  EXPECT_EQ(accepted.count(), 0);
  EXPECT_TRUE(dialog.status().contains(QStringLiteral("повреждён"))) << dialog.status().toStdString();
  EXPECT_TRUE(dialog.status().contains(QString::fromStdString(password_.path())));
  EXPECT_EQ(attempts_.wrong_in_a_row(), 0) << "a damaged file is no wrong try";
}

// Mismatched fields keep the password unset and the dialog open, while matching ones set it and
// accept. A second dialog with both fields left empty accepts too.
TEST(ChangePasswordDialogTest, SetsMismatchesAndRemoves) {
  testing::TempFolder folder("lumiread-kiosk");
  AdultPassword password(AdultPasswordPath(folder.dir()));
  {
    ChangePasswordDialog dialog(password, nullptr);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.open();
    dialog.entry()->setText(QStringLiteral("новый"));
    dialog.repeat()->setText(QStringLiteral("новый1"));
    dialog.ok_button()->click();
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(dialog.status(), QStringLiteral("Пароли не совпадают."));
    EXPECT_FALSE(password.IsSet());
    dialog.repeat()->setText(QStringLiteral("новый"));
    dialog.ok_button()->click();
    EXPECT_EQ(accepted.count(), 1);
  }
  EXPECT_TRUE(password.Check("новый"));
  {
    ChangePasswordDialog dialog(password, nullptr);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.open();
    dialog.ok_button()->click();
    EXPECT_EQ(accepted.count(), 1);
  }
  EXPECT_FALSE(password.IsSet()) << "both fields empty take the password away";
}

}  // namespace
}  // namespace lumiread
