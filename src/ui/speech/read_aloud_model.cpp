/*
 * Holds the pure decisions behind reading aloud. Both keys default to on when unset, and
 * commands() derives the state of every command and of the button from the offered, speaking and
 * text-page flags.
 */
#include "ui/speech/read_aloud_model.h"

#include "app/settings_store.h"

namespace lumiread {

bool ReadAloudAllowedByBook(const SettingsStore& book_info) {
  return book_info.GetBool(kReadAloudBookKey, true);
}

bool ReadAloudSwitchedOn(const SettingsStore& user_config) {
  return user_config.GetBool(kReadAloudUserKey, true);
}

// kNone neither reports nor uses up the single notice. kNoDevice is reported without setting
// broken_, so the feature stays offered.
bool ReadAloudModel::Fail(SpeechError error) {
  if (error == SpeechError::kNone) return false;
  if (error != SpeechError::kNoDevice) broken_ = true;
  const bool tell = !told_;
  told_ = true;
  return tell;
}

// On a movie page the feature stays offered, so the button is shown, but it is enabled only while
// something is still being spoken.
ReadAloudCommands ReadAloudModel::commands() const {
  const bool on = offered();
  return {.read = on && text_page_,
          .stop = speaking(),
          .skip = speaking(),
          .button_shown = on,
          .button_enabled = on && (text_page_ || speaking())};
}

}  // namespace lumiread
