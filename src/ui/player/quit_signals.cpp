/*
 * Turns quit signals into Qt signals through a socket pair: the handler writes the signal number
 * as a byte to one end, and a notifier on the other end emits Received from the event loop; the
 * ends and the saved handlers are globals shared with the handler.
 */
#include "ui/player/quit_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

namespace lumiread {
namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a descriptor: the event loop reads the other end.
int g_write_end = -1;
int g_read_end = -1;
std::array<struct sigaction, kQuitSignals.size()> g_previous{};

void OnSignal(int signal_number) {
  // errno is restored so that the code the signal interrupted does not see the errno left by
  // write.
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t written = ::write(g_write_end, &byte, 1);
  errno = saved_errno;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  int ends[2];
  // Non-blocking, so the handler's write never stalls and the read loop ends once the pair is
  // drained; close-on-exec, so started programs do not inherit it.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
  g_write_end = ends[0];
  g_read_end = ends[1];
  notifier_ = new QSocketNotifier(g_read_end, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::OnReadable);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kQuitSignals.size(); ++i) ::sigaction(kQuitSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals() {
  if (notifier_ == nullptr) return;
  for (size_t i = 0; i < kQuitSignals.size(); ++i) ::sigaction(kQuitSignals[i], &g_previous[i], nullptr);
  delete notifier_;
  ::close(g_write_end);
  ::close(g_read_end);
  g_write_end = g_read_end = -1;
}

void QuitSignals::OnReadable() {
  unsigned char byte = 0;
  while (::read(g_read_end, &byte, 1) == 1) emit Received(byte);
}

}  // namespace lumiread
