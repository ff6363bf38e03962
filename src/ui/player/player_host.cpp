/*
 * Carries the open book's requests out through the services and the reporter it was given: sounds,
 * files, messages and saving the book's state.
 */
#include "ui/player/player_host.h"

#include <cstdint>
#include <span>

#include "audio/wave_player.h"
#include "platform/open_file.h"
#include "ui/report/reporter.h"

namespace lumiread {

void PlayerHost::PlayWave(std::string_view wave_image) {
  services_.sound.Play(std::span(reinterpret_cast<const uint8_t*>(wave_image.data()), wave_image.size()));
}

bool PlayerHost::OpenFile(const std::string& path) { return OpenWithDefaultProgram(path); }

void PlayerHost::ShowMessage(const std::u16string& text, const std::u16string& caption) {
  reporter_.Tell(QString::fromStdU16String(caption), QString::fromStdU16String(text));
}

void PlayerHost::SaveBookState() {
  // A failed save becomes a log line naming the file; no box is shown to the reader.
  if (!services_.save_book_state())
    reporter_.Warn(QStringLiteral("cannot save ") + QString::fromStdString(services_.book_state_path));
}

}  // namespace lumiread
