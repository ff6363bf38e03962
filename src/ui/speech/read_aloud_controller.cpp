/*
 * Connects a SpokenPage, a Speaker and the reading commands through ReadAloudModel, which decides
 * what is allowed and which speech events still count. Read asks the page for its text
 * asynchronously, and Speak hands that text to a speaker made on first use. The speaker's events
 * are queued back to this object's thread, where OnEvent marks words and ends the reading. Stop, a
 * page change and a change to the adults' switch all end the current reading. Every state change
 * finishes in Update, which enables the commands and redraws the button from the model's
 * commands().
 */
#include "ui/speech/read_aloud_controller.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <utility>

#include "app/settings_store.h"
#include "speech/speech_sink.h"
#include "speech/spoken_text.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/report/reporter.h"

namespace lumiread {
namespace {

constexpr int kIconSize = 64;
constexpr int kButtonIconSize = 32;

// The speaker button's pictures, drawn so that they are sharp at any size: a loudspeaker with
// two sound waves, and a square to stop.
QIcon SpeakerIcon(bool speaking) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x30, 0x30, 0x30);
  if (speaking) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(16, 16, 32, 32), 4, 4);
    return QIcon(pixmap);
  }
  QPainterPath speaker;
  speaker.moveTo(8, 24);
  speaker.lineTo(20, 24);
  speaker.lineTo(34, 10);
  speaker.lineTo(34, 54);
  speaker.lineTo(20, 40);
  speaker.lineTo(8, 40);
  speaker.closeSubpath();
  painter.fillPath(speaker, ink);
  painter.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
  // Qt arc angles are in sixteenths of a degree, so each arc runs from -50° to +50°, centred on
  // the right. The two rectangles give a smaller inner wave and a larger outer one.
  painter.drawArc(QRectF(26, 20, 18, 24), -50 * 16, 100 * 16);
  painter.drawArc(QRectF(24, 10, 32, 44), -50 * 16, 100 * 16);
  return QIcon(pixmap);
}

// kBusy and kNone fall out of the switch and get the busy message after it.
QString Describe(SpeechError error) {
  switch (error) {
    case SpeechError::kNoDevice:
      return ReadAloudController::tr("Звуковое устройство не найдено: слова будут выделяться без звука.");
    case SpeechError::kNoVoice:
      return ReadAloudController::tr("Не установлен голос для языка книги (пакет espeak-ng-data).");
    case SpeechError::kNoData:
      return ReadAloudController::tr("Не найдены данные синтезатора речи (пакет espeak-ng-data).");
    case SpeechError::kNoMemory:
      return ReadAloudController::tr("Для чтения вслух не хватает памяти.");
    case SpeechError::kBusy:
    case SpeechError::kNone:
      break;
  }
  return ReadAloudController::tr("Синтезатор речи занят.");
}

}  // namespace

// sink_error is kept apart from error. Once a speaker exists, the sink's error (for example
// kNoDevice) replaces whatever Create reported. When no speaker is made, *error keeps Create's
// value.
std::unique_ptr<Speaker> ReadAloudController::MakeDeviceSpeaker(SpeechListener listener, SpeechError* error) {
  SpeechError sink_error = SpeechError::kNone;
  std::unique_ptr<AudioSink> sink = CreateSpeechSink(&sink_error);
  std::unique_ptr<Speaker> speaker = Speaker::Create(std::move(sink), std::move(listener), error);
  if (speaker != nullptr && error != nullptr) *error = sink_error;
  return speaker;
}

ReadAloudController::ReadAloudController(std::unique_ptr<SpokenPage> page, QAbstractButton* button,
                                         const SettingsStore& book_info, SettingsStore& user_config,
                                         std::function<void()> save_user_config, Reporter& reporter,
                                         CommandDispatcher& commands, SpeakerFactory speakers)
    : page_(std::move(page)),
      button_(button),
      user_config_(user_config),
      save_user_config_(std::move(save_user_config)),
      reporter_(reporter),
      commands_(commands),
      speakers_(std::move(speakers)),
      model_(ReadAloudAllowedByBook(book_info), ReadAloudSwitchedOn(user_config)) {
  // The voice follows the book's "language" key, which defaults to u"ru" when the book does not
  // set it.
  settings_.voice = VoiceForBookLanguage(book_info.GetString(u"language", u"ru"));
  commands.On(CommandId::kReadAloud, [this] { Read(); });
  commands.On(CommandId::kStopReading, [this] { Stop(); });
  commands.On(CommandId::kNextSentence, [this] {
    if (speaker_ != nullptr) speaker_->NextSentence();
  });
  commands.On(CommandId::kPreviousSentence, [this] {
    if (speaker_ != nullptr) speaker_->PreviousSentence();
  });
  connect(page_.get(), &SpokenPage::Changed, this, &ReadAloudController::OnPageChanged);
  if (button_ != nullptr) {
    button_->setIconSize({kButtonIconSize, kButtonIconSize});
    connect(button_, &QAbstractButton::clicked, this, [this] { speaking() ? Stop() : Read(); });
  }
  // The page may already show a movie, so the model learns this before the first Update sets the
  // commands and the button.
  model_.SetTextPage(page_->ShowsText());
  Update();
}

ReadAloudController::~ReadAloudController() {
  // The speech thread ends here, while everything its events reach is still there.
  speaker_.reset();
}

// Stop runs before request is taken, so the increment it makes is included. For example, with
// requests_ at 2, Stop raises it to 3 and the callback keeps 3. Another Read, Stop or page change
// before the text arrives raises it to 4, and this text is then dropped.
void ReadAloudController::Read() {
  if (!model_.commands().read) return;
  Stop();
  const int request = requests_;
  page_->ReadText(kMaxSpokenText, [this, request](std::u16string text) {
    if (request == requests_) Speak(text);
  });
}

void ReadAloudController::Stop() {
  if (speaker_ != nullptr) speaker_->Stop();
  ++requests_;  // a text still on its way is not read either
  // The reading-ended steps run only when something was being spoken, so a repeated Stop emits
  // ReadingEnded just once.
  if (speaking()) {
    model_.Stopped();
    page_->ClearWord();
    emit ReadingEnded();
  }
  Update();
}

void ReadAloudController::BindSwitch(QAbstractButton& box) {
  box.setCheckable(true);
  box.setChecked(model_.allowed_by_book() && ReadAloudSwitchedOn(user_config_));
  box.setEnabled(model_.allowed_by_book());
  connect(&box, &QAbstractButton::toggled, this, &ReadAloudController::SetSwitchedOn);
}

// A factory result with an error is still kept when the speaker exists, as with kNoDevice: it is
// reported through Fail, and true is returned so the words can still be marked.
bool ReadAloudController::EnsureSpeaker() {
  if (speaker_ != nullptr) return true;
  SpeechError error = SpeechError::kNone;
  // Called on the speech thread: the event is handed to this thread, where it is dropped when
  // the controller is gone by then.
  speaker_ = speakers_(
      [this](const SpeechEvent& event) {
        QMetaObject::invokeMethod(
            this, [this, event] { OnEvent(event); }, Qt::QueuedConnection);
      },
      &error);
  if (error != SpeechError::kNone) Fail(error);
  return speaker_ != nullptr;
}

void ReadAloudController::Speak(const std::u16string& text) {
  // An empty text also passes this test, because all_of is true on an empty range, so a page with
  // nothing to read gets the note.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\n'; })) {
    reporter_.Note(tr("На странице нет текста для чтения."));
    return;
  }
  // commands().read is checked again because the Fail inside EnsureSpeaker may have just taken the
  // feature away.
  if (!EnsureSpeaker() || !model_.commands().read) return;
  // Speak's utterance number becomes the current one, and OnEvent ignores events of any other
  // number.
  model_.Started(speaker_->Speak(text, settings_));
  Update();
}

void ReadAloudController::OnEvent(const SpeechEvent& event) {
  // Events from a stopped or replaced utterance still arrive through the queue and are discarded
  // here.
  if (!model_.Current(event.utterance)) return;
  switch (event.kind) {
    case SpeechEvent::Kind::kSentence:
      break;
    case SpeechEvent::Kind::kWord:
      page_->ShowWord(event.offset, event.length);
      emit WordShown(static_cast<qsizetype>(event.offset), static_cast<qsizetype>(event.length));
      break;
    // The end is handled like Stop, except that the speaker is not told to stop. A failure carried
    // by the end event is reported after the reading has been cleared.
    case SpeechEvent::Kind::kEnd:
      model_.Stopped();
      page_->ClearWord();
      emit ReadingEnded();
      if (event.error != SpeechError::kNone) Fail(event.error);
      Update();
      break;
  }
}

void ReadAloudController::OnPageChanged() {
  model_.SetTextPage(page_->ShowsText());
  Stop();
}

void ReadAloudController::Fail(SpeechError error) {
  const QString text = Describe(error);
  // Only the first failure in a run reaches the reader in a box; later ones go to the warning log
  // with a "read aloud: " prefix.
  if (model_.Fail(error)) {
    reporter_.Tell(tr("Чтение вслух"), text, QMessageBox::Warning);
  } else {
    reporter_.Warn(QStringLiteral("read aloud: ") + text);
  }
  // A failure other than kNoDevice makes the model no longer offered, so any reading in progress
  // is stopped.
  if (!model_.offered()) Stop();
  Update();
}

void ReadAloudController::SetSwitchedOn(bool on) {
  // The setting is stored and saved before the model changes; Stop then ends any reading and calls
  // Update.
  user_config_.SetBool(kReadAloudUserKey, on);
  save_user_config_();
  model_.SetSwitchedOn(on);
  Stop();
}

void ReadAloudController::Update() {
  const ReadAloudCommands states = model_.commands();
  commands_.SetEnabled(CommandId::kReadAloud, states.read);
  commands_.SetEnabled(CommandId::kStopReading, states.stop);
  commands_.SetEnabled(CommandId::kNextSentence, states.skip);
  commands_.SetEnabled(CommandId::kPreviousSentence, states.skip);
  if (button_ == nullptr) return;
  button_->setVisible(states.button_shown);
  button_->setEnabled(states.button_enabled);
  button_->setIcon(SpeakerIcon(speaking()));
  button_->setToolTip(speaking() ? tr("Остановить чтение") : tr("Читать вслух"));
  // The accessible name copies the tooltip just set, so it reads "stop" while speaking and "read"
  // otherwise.
  button_->setAccessibleName(button_->toolTip());
}

}  // namespace lumiread
