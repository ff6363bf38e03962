// A sound device for the tests, on machines without one: an ALSA external PCM plugin (ioplug)
// that plays 16-bit stereo at the rate it is opened at. Its position moves with the clock from
// the moment ALSA starts it, up to what was written, so that a test sees when the device starts
// and how much waits in it, as on real hardware. alsa_clock_device.h loads it as "default".
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

struct ClockPcm {
  snd_pcm_ioplug_t io{};
  bool running = false;
  Clock::time_point started;
  snd_pcm_uframes_t played_at_start = 0;  // frames played before the last start
  snd_pcm_uframes_t played = 0;           // frames played since the last prepare
};

ClockPcm& Of(snd_pcm_ioplug_t* io) { return *static_cast<ClockPcm*>(io->private_data); }

// Frames played by now: the time since the start at the device's rate, never past what was written.
snd_pcm_uframes_t Played(ClockPcm& pcm) {
  if (pcm.running) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - pcm.started);
    const auto frames = static_cast<snd_pcm_uframes_t>(elapsed.count()) * pcm.io.rate / 1'000'000;
    pcm.played = std::min(pcm.played_at_start + frames, static_cast<snd_pcm_uframes_t>(pcm.io.appl_ptr));
  }
  return pcm.played;
}

int Start(snd_pcm_ioplug_t* io) {
  ClockPcm& pcm = Of(io);
  pcm.played_at_start = pcm.played;
  pcm.started = Clock::now();
  pcm.running = true;
  return 0;
}

int Stop(snd_pcm_ioplug_t* io) {
  ClockPcm& pcm = Of(io);
  Played(pcm);
  pcm.running = false;
  return 0;
}

int Prepare(snd_pcm_ioplug_t* io) {
  ClockPcm& pcm = Of(io);
  pcm.running = false;
  pcm.played = 0;
  return 0;
}

// The position up to the boundary (SND_PCM_IOPLUG_FLAG_BOUNDARY_WA): a test never reaches it.
snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io) { return static_cast<snd_pcm_sframes_t>(Played(Of(io))); }

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t*, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                           snd_pcm_uframes_t size) {
  return static_cast<snd_pcm_sframes_t>(size);
}

int Close(snd_pcm_ioplug_t* io) {
  ClockPcm* pcm = &Of(io);
  ::close(pcm->io.poll_fd);
  delete pcm;
  return 0;
}

const snd_pcm_ioplug_callback_t* Callbacks() {
  static const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = Start;
    c.stop = Stop;
    c.pointer = Pointer;
    c.transfer = Transfer;
    c.close = Close;
    c.prepare = Prepare;
    return c;
  }();
  return &kCallbacks;
}

int Constrain(snd_pcm_ioplug_t* io) {
  const std::array<unsigned int, 1> access = {SND_PCM_ACCESS_RW_INTERLEAVED};
  const std::array<unsigned int, 1> format = {SND_PCM_FORMAT_S16_LE};
  int error = 0;
  if ((error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, access.size(), access.data())) <
          0 ||
      (error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, format.size(), format.data())) <
          0 ||
      (error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 2, 2)) < 0 ||
      (error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000)) < 0 ||
      (error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 256, 1 << 20)) < 0 ||
      (error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0) {
    return error;
  }
  return 0;
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(lumiread_clock) {
  (void)root;
  (void)conf;
  if (stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;
  auto* pcm = new ClockPcm;
  pcm->io.version = SND_PCM_IOPLUG_VERSION;
  pcm->io.name = "Lumiread test clock";
  pcm->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
  // Always ready: ALSA's waits for room ask again at once, which the short sounds of a test
  // can afford.
  pcm->io.poll_fd = ::eventfd(0, EFD_NONBLOCK);
  pcm->io.poll_events = POLLOUT;
  pcm->io.callback = Callbacks();
  pcm->io.private_data = pcm;
  int error = snd_pcm_ioplug_create(&pcm->io, name, stream, mode);
  if (error < 0) {
    ::close(pcm->io.poll_fd);
    delete pcm;
    return error;
  }
  if ((error = Constrain(&pcm->io)) < 0) {
    snd_pcm_ioplug_delete(&pcm->io);
    return error;
  }
  *pcmp = pcm->io.pcm;
  return 0;
}
SND_PCM_PLUGIN_SYMBOL(lumiread_clock)

}  // extern "C"
