/*
 * Plays one sound at a time on a worker thread. Play stops the previous thread, parses the image
 * and hands the new thread its own stereo 16-bit copy, which the thread writes to the sink in
 * kBlockSize pieces while keeping at most kQueueLimit blocks queued. stop_ is how the caller
 * interrupts the thread, and playing_ reports when it has finished. Each process gets one player
 * through GetWavePlayer.
 */
#include "audio/wave_player.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include "audio/player_params.h"

namespace lumiread {

WavePlayer::WavePlayer(std::unique_ptr<AudioSink> sink) : sink_(std::move(sink)) {}

WavePlayer::~WavePlayer() { Stop(); }

WaveError WavePlayer::Play(std::span<const uint8_t> bytes) {
  Stop();
  WaveImage image;
  if (const WaveError error = ParseWaveImage(bytes, image); error != WaveError::kNone) return error;
  // Set before the thread starts so that Playing() is true as soon as Play returns; the thread
  // clears it when it ends.
  playing_ = true;
  try {
    thread_ = std::thread(&WavePlayer::PlayerThread, this, ToStereo16(image), image.format.rate);
  } catch (const std::exception&) {  // no thread or no memory: the sound is skipped
    playing_ = false;
  }
  return WaveError::kNone;
}

void WavePlayer::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  // Cleared only after the join, so the next thread starts without a stop pending.
  stop_ = false;
}

void WavePlayer::PlayerThread(std::vector<uint8_t> pcm, int rate) {
  // A sink that does not open plays nothing, and playing_ still ends false.
  if (sink_->Open(rate)) {
    const std::span<const uint8_t> all(pcm);
    for (size_t at = 0; at < all.size() && !stop_;) {
      if (sink_->QueuedBlocks() >= kQueueLimit) {
        std::this_thread::sleep_for(kWaitStep);
        continue;
      }
      const size_t length = std::min(kBlockSize, all.size() - at);
      // A failed write ends the sound; what is already queued still plays out or is dropped below.
      if (!sink_->Write(all.subspan(at, length))) break;
      at += length;
    }
    // Waiting here rather than in Close keeps a Stop during the last blocks prompt.
    while (!stop_ && sink_->QueuedBlocks() > 0) std::this_thread::sleep_for(kWaitStep);
    // Only a stopped sound cuts what waits at the device; a sound that finished has already
    // drained.
    if (stop_) sink_->Drop();
    sink_->Close();
  }
  playing_ = false;
}

namespace {

std::mutex player_mutex;
std::unique_ptr<WavePlayer> player;

// The sink choice of the page sound: LUMIREAD_AUDIO's, with a WAV file of its own.
std::string PageSoundSinkChoice() {
  const char* value = std::getenv("LUMIREAD_AUDIO");
  std::string choice = value ? value : "";
  if (!choice.starts_with("wav:")) return choice;
  const size_t slash = choice.rfind('/');
  size_t dot = choice.rfind('.');
  // "wav:/tmp/music.wav" becomes "wav:/tmp/music-page.wav"; in "wav:.wav" the dot at index 4
  // begins the path, so "-page" goes at the end.
  if (dot == std::string::npos || dot <= 4 || (slash != std::string::npos && dot < slash))
    dot = choice.size();
  return choice.insert(dot, "-page");
}

}  // namespace

WavePlayer& GetWavePlayer() {
  std::lock_guard lock(player_mutex);
  // Made under the lock so that two first callers share one player.
  if (!player) player = std::make_unique<WavePlayer>(CreateAudioSink(PageSoundSinkChoice()));
  return *player;
}

void ResetWavePlayerForTest() {
  std::lock_guard lock(player_mutex);
  player.reset();
}

}  // namespace lumiread
