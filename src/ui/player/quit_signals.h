// SIGTERM, SIGINT and SIGHUP as a Qt signal, so that a desktop logout, Ctrl+C in a
// terminal or a closed terminal end the player through its normal shutdown (run folder
// removed, state saved) instead of killing it where it stands.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumiread {

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; one instance per process. The previous handlers come back on
  // destruction.
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 signals:
  // Emitted from the event loop, once per signal received.
  void Received(int signal_number);

 private:
  void OnReadable();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace lumiread
