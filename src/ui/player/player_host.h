// What the open book asks of the player around it (NavigationHost): the news that an entry
// became current (as a signal, so the page is assembled after the move returned), the page-turn
// sound, opening a file with its program, messages, the reader's stored state of the book and
// whether the player is closing.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "book/content_tree.h"
#include "book/navigation_host.h"

namespace lumiread {

class Reporter;
class WavePlayer;

class PlayerHost : public QObject, public NavigationHost {
  Q_OBJECT

 public:
  struct Services {
    WavePlayer& sound;
    SettingsStore& book_state;
    std::function<bool()> save_book_state;  // false when the state could not be written
    std::string book_state_path;            // named when it could not
    std::string program_folder;
  };

  PlayerHost(const Services& services, Reporter& reporter) : services_(services), reporter_(reporter) {}

  // The player has started closing: no more sounds.
  void SetClosing() { closing_ = true; }

  // NavigationHost
  void EntryBecameCurrent(ContentNode* entry) override { emit EntryCurrent(entry); }
  void PlayWave(std::string_view wave_image) override;
  bool OpenFile(const std::string& path) override;
  void ShowMessage(const std::u16string& text, const std::u16string& caption) override;
  SettingsStore& BookState() override { return services_.book_state; }
  void SaveBookState() override;
  std::string ProgramFolder() override { return services_.program_folder; }
  bool Closing() override { return closing_; }

 signals:
  // An entry became current (null: an empty page).
  void EntryCurrent(const ContentNode* entry);

 private:
  Services services_;
  Reporter& reporter_;
  bool closing_ = false;
};

}  // namespace lumiread
