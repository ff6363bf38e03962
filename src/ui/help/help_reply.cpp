/*
 * Encodes and decodes the reader's replies. Each reply starts with a status byte; a listing then
 * carries an 8-byte page count and two texts, each with an 8-byte size. Failure statuses are
 * positions in kFailures counted from 1.
 */
#include "ui/help/help_reply.h"

namespace lumiread {
namespace {

// Both ends share this order: kNotFound is status 1 and kNoReader is status 5.
constexpr HelpError kFailures[] = {HelpError::kNotFound, HelpError::kDamaged, HelpError::kTooLarge,
                                   HelpError::kOutOfMemory, HelpError::kNoReader};

// Little-endian: 258 is written as 02 01 followed by six zero bytes.
void PutSize(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

bool TakeSize(std::string_view& in, uint64_t& value) {
  if (in.size() < 8) return false;
  value = 0;
  // Reads from the eighth byte down to the first, undoing PutSize.
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(in[static_cast<size_t>(i)]);
  in.remove_prefix(8);
  return true;
}

bool TakeText(std::string_view& in, std::string& text) {
  uint64_t size = 0;
  // The size is compared with the bytes left before its cast, so an oversized field fails.
  if (!TakeSize(in, size) || size > in.size()) return false;
  text = in.substr(0, static_cast<size_t>(size));
  in.remove_prefix(static_cast<size_t>(size));
  return true;
}

}  // namespace

std::string EncodeHelpFailure(HelpError error) {
  for (size_t i = 0; i < std::size(kFailures); ++i) {
    if (kFailures[i] == error) return std::string(1, static_cast<char>(i + 1));
  }
  // A code missing from the table becomes status 6, which decodes as kDamaged.
  return std::string(1, static_cast<char>(std::size(kFailures) + 1));
}

std::string EncodeHelpListing(const HelpListing& listing) {
  std::string out(1, kHelpReplyOk);
  PutSize(out, listing.page_count);
  PutSize(out, listing.first_page.size());
  out += listing.first_page;
  PutSize(out, listing.sitemap_text.size());
  out += listing.sitemap_text;
  return out;
}

std::optional<std::string_view> DecodeHelpReply(std::string_view reply, HelpError* error) {
  HelpError failure = HelpError::kDamaged;
  if (!reply.empty()) {
    const size_t status = static_cast<uint8_t>(reply.front());
    if (status == static_cast<uint8_t>(kHelpReplyOk)) return reply.substr(1);
    if (status <= std::size(kFailures)) failure = kFailures[status - 1];
  }
  if (error != nullptr) *error = failure;
  return std::nullopt;
}

std::optional<HelpListing> DecodeHelpListing(std::string_view payload) {
  HelpListing listing;
  if (!TakeSize(payload, listing.page_count) || !TakeText(payload, listing.first_page) ||
      !TakeText(payload, listing.sitemap_text) || !payload.empty()) {
    return std::nullopt;
  }
  return listing;
}

}  // namespace lumiread
