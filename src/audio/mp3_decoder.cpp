/*
 * Wraps a libmpg123 handle in feed mode. Open initialises the library once per process, makes the
 * handle and restricts output to signed 16-bit stereo. Feed hands over bytes, and Read pulls PCM,
 * turning libmpg123's return codes into a Result. A failed Open leaves handle_ null, which makes
 * SetGain do nothing and makes Feed and Read fail.
 */
#include "audio/mp3_decoder.h"

#include <mpg123.h>

#include <bit>
#include <mutex>

namespace lumiread {

// Samples are written in native byte order, so the little-endian PCM holds only on little-endian
// machines.
static_assert(std::endian::native == std::endian::little, "PCM is handed on as 16-bit little-endian");

Mp3Decoder::~Mp3Decoder() {
  if (handle_) mpg123_delete(handle_);
}

bool Mp3Decoder::Open() {
  static std::once_flag init_once;
  // call_once makes mpg123_init run once even when several decoders open at the same time on
  // different threads.
  std::call_once(init_once, [] { mpg123_init(); });
  handle_ = mpg123_new(nullptr, nullptr);
  if (!handle_) return false;
  if (!Configure() || mpg123_open_feed(handle_) != MPG123_OK) {
    mpg123_delete(handle_);
    handle_ = nullptr;
    return false;
  }
  return true;
}

bool Mp3Decoder::Configure() {
  // Every frame is sound to play, as the frame reader delivers it: the LAME/Xing
  // frame is decoded like any other and no encoder delay is trimmed.
  const long flags = MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_IGNORE_INFOFRAME;
  if (mpg123_param(handle_, MPG123_ADD_FLAGS, flags, 0) != MPG123_OK ||
      mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK ||
      mpg123_format_none(handle_) != MPG123_OK) {
    return false;
  }
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) {
    // Every rate the library knows is accepted in stereo 16-bit, so output stays at the stream's
    // own rate and a change shows up as MPG123_NEW_FORMAT.
    if (mpg123_format(handle_, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
  }
  return true;
}

void Mp3Decoder::SetGain(double factor) {
  // The same factor goes to bands 0 to 31 of both channels; for example, 0.4 scales every band to
  // 40 percent.
  if (handle_) mpg123_eq_bands(handle_, MPG123_LEFT | MPG123_RIGHT, 0, 31, factor);
}

bool Mp3Decoder::Feed(const uint8_t* frame, size_t size) {
  return handle_ && mpg123_feed(handle_, frame, size) == MPG123_OK;
}

Mp3Decoder::Result Mp3Decoder::Read(uint8_t* out, size_t capacity, size_t& produced) {
  produced = 0;
  if (!handle_) return Result::kError;
  const int ret = mpg123_read(handle_, out, capacity, &produced);
  switch (ret) {
    case MPG123_OK:
      return Result::kData;
    case MPG123_NEED_MORE:
      // Some output produced before the fed data ran out still counts as data, so the caller keeps
      // it and asks again.
      return produced > 0 ? Result::kData : Result::kNeedMore;
    case MPG123_NEW_FORMAT: {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      // Channels and encoding are fixed by Configure, so only the rate is kept.
      if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return Result::kError;
      rate_ = static_cast<int>(rate);
      return Result::kNewRate;
    }
    default:
      return Result::kError;
  }
}

}  // namespace lumiread
