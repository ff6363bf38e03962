#include "audio/alsa_sink.h"

#include <alsa/asoundlib.h>

#include <mutex>

#include "audio/player_params.h"

namespace lumiread {

namespace {

constexpr const char* kDevice = "default";
constexpr snd_pcm_uframes_t kBlockFrames = kBlockSize / kBytesPerSampleFrame;

// ALSA prints its own diagnostics to stderr; a machine without sound is normal
// here (the null sink takes over), so they are silenced.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietErrors); });
}

// snd_pcm_set_params starts the device only once its buffer is nearly full: the first three
// quarters of a second would wait (speech would show its first words all at once), and a
// shorter sound would wait for the close. The device starts with the first frame written instead.
bool StartAtFirstFrame(snd_pcm_t* pcm) {
  snd_pcm_sw_params_t* params = nullptr;
  snd_pcm_sw_params_alloca(&params);
  return snd_pcm_sw_params_current(pcm, params) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm, params, 1) >= 0 && snd_pcm_sw_params(pcm, params) >= 0;
}

}  // namespace

AlsaSink::~AlsaSink() {
  if (pcm_) snd_pcm_close(pcm_);
}

bool AlsaSink::DeviceExists() {
  SilenceAlsa();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, kDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_close(pcm);
  return true;
}

bool AlsaSink::Open(int rate) {
  SilenceAlsa();
  Close();
  if (rate <= 0 || snd_pcm_open(&pcm_, kDevice, SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    pcm_ = nullptr;
    return false;
  }
  // The device buffer holds the queue: kQueueLimit blocks.
  const unsigned latency_us =
      static_cast<unsigned>(uint64_t{kBlockFrames} * kQueueLimit * 1'000'000 / static_cast<unsigned>(rate));
  if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kOutputChannels,
                         static_cast<unsigned>(rate), 1, latency_us) < 0 ||
      !StartAtFirstFrame(pcm_)) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    return false;
  }
  dropped_ = false;
  return true;
}

bool AlsaSink::Write(std::span<const uint8_t> block) {
  if (!pcm_) return false;
  const uint8_t* data = block.data();
  snd_pcm_uframes_t left = block.size() / kBytesPerSampleFrame;
  while (left > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, left);
    if (n < 0) {
      // An underrun or a suspend: recover and go on with the rest of the block.
      if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return false;
      continue;
    }
    data += static_cast<size_t>(n) * kBytesPerSampleFrame;
    left -= static_cast<snd_pcm_uframes_t>(n);
  }
  return true;
}

int AlsaSink::QueuedBlocks() {
  if (!pcm_) return 0;
  // Frames written before the device started (the prepared state) count as well as those
  // playing: nothing written is taken for played before it sounded.
  const snd_pcm_state_t state = snd_pcm_state(pcm_);
  snd_pcm_sframes_t delay = 0;
  if ((state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED) ||
      snd_pcm_delay(pcm_, &delay) < 0 || delay <= 0) {
    return 0;
  }
  return static_cast<int>((static_cast<snd_pcm_uframes_t>(delay) + kBlockFrames - 1) / kBlockFrames);
}

void AlsaSink::Drop() {
  if (pcm_) snd_pcm_drop(pcm_);
  dropped_ = true;
}

void AlsaSink::Close() {
  if (!pcm_) return;
  if (!dropped_) snd_pcm_drain(pcm_);
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

}  // namespace lumiread
