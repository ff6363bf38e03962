// Reading the page aloud, for children who cannot read yet: "Читать вслух" (F5: the reader's
// selection, else the page's text from the top), "Остановить чтение" (Esc while speaking), the
// next and the previous sentence, and the speaker button beside the page for readers who use no
// menu. Each word is marked on the page as it is heard. The book's "menu-read-aloud" key and the
// adults' setting take the feature away; a movie page has nothing to read.
//
// The speaker, and with it the speech thread, is made at the first reading and ends with the
// controller. Its events come on the speech thread: they are handed to this one, and those of a
// text no longer read are dropped. A missing voice or sound device is told once; without a
// device the words are still marked at the pace they would be heard.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "speech/speaker.h"
#include "speech/speech_settings.h"
#include "ui/speech/read_aloud_model.h"
#include "ui/speech/spoken_page.h"

class QAbstractButton;

namespace lumiread {

class CommandDispatcher;
class Reporter;
class SettingsStore;

class ReadAloudController : public QObject {
  Q_OBJECT

 public:
  // Makes the speaker with its sink for the listener: null with *error when none can be made; a
  // speaker without a sound device is made with *error set to kNoDevice.
  using SpeakerFactory = std::function<std::unique_ptr<Speaker>(SpeechListener listener, SpeechError* error)>;
  // The speaker of the device the page sound uses (CreateSpeechSink).
  static std::unique_ptr<Speaker> MakeDeviceSpeaker(SpeechListener listener, SpeechError* error);

  // Reads page, owned from now on; button (null: none) is the speaker button. The book's
  // language chooses the voice; user_config keeps the adults' setting, saved by
  // save_user_config. Registers the reading commands.
  ReadAloudController(std::unique_ptr<SpokenPage> page, QAbstractButton* button,
                      const SettingsStore& book_info, SettingsStore& user_config,
                      std::function<void()> save_user_config, Reporter& reporter, CommandDispatcher& commands,
                      SpeakerFactory speakers = MakeDeviceSpeaker);
  ~ReadAloudController() override;

  // Starts reading what the page offers now; what was being read stops.
  void Read();
  // Stops reading and unmarks the word.
  void Stop();
  bool speaking() const { return model_.speaking(); }

  // Shows the adults' setting in box (their settings dialog's) and keeps it from the box's
  // changes. A book without the feature leaves the box off and disabled.
  void BindSwitch(QAbstractButton& box);

 signals:
  // The word at [offset, offset + length) of the text read is marked on the page.
  void WordShown(qsizetype offset, qsizetype length);
  // Nothing is read any more: the text's end, a stop, another page.
  void ReadingEnded();

 private:
  bool EnsureSpeaker();
  void Speak(const std::u16string& text);
  void OnEvent(const SpeechEvent& event);
  void OnPageChanged();
  void Fail(SpeechError error);
  void SetSwitchedOn(bool on);
  // The commands and the button as the model decides.
  void Update();

  std::unique_ptr<SpokenPage> page_;
  QPointer<QAbstractButton> button_;
  SettingsStore& user_config_;
  std::function<void()> save_user_config_;
  Reporter& reporter_;
  CommandDispatcher& commands_;
  SpeakerFactory speakers_;
  SpeechSettings settings_;
  ReadAloudModel model_;
  // Counts the readings asked for: a page's text that arrives after a newer request is dropped.
  int requests_ = 0;
  // Last, so that it goes first: its thread ends before anything its events reach.
  std::unique_ptr<Speaker> speaker_;
};

}  // namespace lumiread
