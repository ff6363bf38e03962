/*
 * Plays one track at a time. PlayFile stops any old track, and OpenTrack reads the first frame to
 * learn the rate, then rewinds. StartTrack starts PlayerThread and waits on started_ until the
 * thread plays or has failed. The thread reads batches into a FrameCache and feeds each frame to
 * an Mp3Decoder. It gathers PCM into kBlockSize blocks for the WaveOutput and reopens the output
 * when the rate changes. state_, stop_, frame_count_ and the volume fields are atomics shared
 * between the caller and the thread, and finished_ lets StopTrack wait for the thread to end.
 */
#include "audio/mp3_engine.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <system_error>

#include "audio/frame_cache.h"
#include "audio/mp3_decoder.h"
#include "audio/player_params.h"

namespace lumiread {

// output_ is built from *sink_, which works because sink_ is declared, and so initialised, before
// output_.
Mp3Engine::Mp3Engine(std::unique_ptr<AudioSink> sink) : sink_(std::move(sink)), output_(*sink_) {}

Mp3Engine::~Mp3Engine() { StopTrack(); }

bool Mp3Engine::PlayFile(const std::string& path) {
  StopTrack();
  file_name_ = path;
  if (!OpenTrack()) return false;
  StartTrack();
  return true;
}

bool Mp3Engine::OpenTrack() {
  if (!file_.Open(file_name_)) return false;
  // The first rewind clears what the reader kept from the previous file. The second one below lets
  // playing start at offset 0 under the start-of-file rules again, so RIFF and ID3 are skipped
  // once more.
  reader_.Rewind();
  auto frame = std::make_unique<uint8_t[]>(kMaxFrameLength);
  std::optional<FrameHeader> first = reader_.ReadFrame(frame.get());
  if (!first) {
    file_.Close();
    return false;
  }
  track_rate_ = first->sample_rate;
  reader_.Rewind();
  frame_count_ = 0;
  state_ = PlayerState::kOpened;
  return true;
}

void Mp3Engine::StartTrack() {
  stop_ = false;
  finished_.Reset();
  started_.Reset();
  try {
    thread_ = std::thread(&Mp3Engine::PlayerThread, this);
  } catch (const std::system_error&) {
    state_ = PlayerState::kStopped;
    file_.Close();
    return;
  }
  // The thread sets started_ either after reaching kPlaying or through Finish on failure.
  started_.Wait();
  // Any other state means the thread ran Finish and is returning, so it is joined here.
  if (state_ != PlayerState::kPlaying) {
    thread_.join();
    file_.Close();
  }
}

void Mp3Engine::StopTrack() {
  // Only a playing thread waits to see stop_. A track that ended by itself is already kStopped and
  // is just joined below.
  if (state_ == PlayerState::kPlaying) {
    stop_ = true;
    finished_.Wait();
  }
  if (thread_.joinable()) thread_.join();
  file_.Close();
  state_ = PlayerState::kStopped;
}

void Mp3Engine::SetVolume(int percent) {
  // Louder than the recording would only clip; a stored value is trusted no further.
  volume_percent_ = std::clamp(percent, 0, 100);
  volume_on_ = true;
}

void Mp3Engine::Finish() {
  state_ = PlayerState::kStopped;
  // Both events are set, so neither StartTrack nor a later StopTrack waits for a thread that has
  // given up.
  started_.Set();
  finished_.Set();
}

void Mp3Engine::PlayerThread() {
  Mp3Decoder decoder;
  std::unique_ptr<uint8_t[]> pcm(new (std::nothrow) uint8_t[kBlockSize]);
  if (!pcm || !decoder.Open() || !output_.Open(track_rate_)) {
    Finish();
    return;
  }
  std::unique_ptr<FrameCache> cache = FrameCache::Create();
  if (!cache) {
    output_.Close();
    Finish();
    return;
  }
  state_ = PlayerState::kPlaying;
  started_.Set();

  size_t filled = 0;
  int applied_percent = -1;
  bool output_open = true;
  while (output_open) {
    // The cache is refilled at frames 0, 100, 200 and so on, and the slot is frame_count_ % 100.
    if (frame_count_ % FrameCache::kSlots == 0) cache->Fill(reader_);
    const CachedFrame* frame = cache->Slot(static_cast<int>(frame_count_ % FrameCache::kSlots));
    // An absent slot means the stream has ended. stop_ is checked only after a frame is taken, so
    // a stop ends the loop between frames.
    if (!frame || stop_) break;
    ++frame_count_;
    // applied_percent starts at -1, so the first frame after SetVolume always applies the gain.
    // Until SetVolume is called, the decoder's gain is left alone.
    if (volume_on_ && volume_percent_ != applied_percent) {
      applied_percent = volume_percent_;
      decoder.SetGain(applied_percent * 0.01);
    }
    decoder.Feed(frame->bytes, frame->header.frame_length);
    for (;;) {
      size_t produced = 0;
      const Mp3Decoder::Result result = decoder.Read(pcm.get() + filled, kBlockSize - filled, produced);
      filled += produced;
      // PCM goes to the output only in whole kBlockSize blocks; a partial block waits for later
      // frames.
      if (filled == kBlockSize) {
        output_.Queue({pcm.get(), filled}, stop_);
        filled = 0;
      }
      if (result == Mp3Decoder::Result::kData) continue;
      if (result != Mp3Decoder::Result::kNewRate) break;  // a decoding error skips the rest of the frame
      // The output was opened at the first frame's rate, so a kNewRate equal to it, such as 44100
      // both times, just goes on decoding.
      if (decoder.Rate() == output_.rate()) continue;
      // The device plays one rate: what was decoded at the old rate plays out first.
      if (filled > 0) output_.Queue({pcm.get(), filled}, stop_);
      filled = 0;
      output_.WaitUntilPlayed(stop_);
      output_.Close();
      output_open = output_.Open(decoder.Rate());
      // If the device cannot be opened at the new rate, the track ends.
      if (!output_open) break;
    }
  }
  // The cache's memory is released before waiting for the queued sound to play out.
  cache.reset();
  if (output_open) {
    if (filled > 0) output_.Queue({pcm.get(), filled}, stop_);
    // A stop cuts the queued sound. Otherwise it plays out, and a stop arriving during that wait
    // cuts the rest.
    if (stop_) {
      output_.Cut();
    } else {
      output_.WaitUntilPlayed(stop_);
      if (stop_) output_.Cut();
    }
    output_.Close();
  }
  // stop_ is cleared before finished_ is set, so StopTrack returns with it false.
  stop_ = false;
  state_ = PlayerState::kStopped;
  finished_.Set();
}

namespace {

std::mutex engine_mutex;
std::unique_ptr<Mp3Engine> engine;

}  // namespace

Mp3Engine& GetMp3Engine() {
  // The lock makes the engine be created once even when several threads ask at the same time.
  std::lock_guard lock(engine_mutex);
  if (!engine) engine = std::make_unique<Mp3Engine>(CreateAudioSinkFromEnvironment());
  return *engine;
}

}  // namespace lumiread
