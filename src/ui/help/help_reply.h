// What the help reader program writes on its standard output, and the player reads back: a
// status byte (kHelpReplyOk, or the failure), then on success the payload. The payload of a
// page is its bytes; that of the contents is a HelpListing. A reply comes from a process that
// read hostile bytes, so the player decodes it as outside data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/help/help_error.h"

namespace lumiread {

inline constexpr char kHelpReplyOk = '\0';

// The help file's contents as the reader finds them: the number of pages, the first page's
// path and the text of the first sitemap (empty without one).
struct HelpListing {
  uint64_t page_count = 0;
  std::string first_page;
  std::string sitemap_text;
  friend bool operator==(const HelpListing&, const HelpListing&) = default;
};

// Whole replies: a failure, and the success of a contents request.
std::string EncodeHelpFailure(HelpError error);
std::string EncodeHelpListing(const HelpListing& listing);

// The payload of a successful reply; nullopt with the failure the reply names, or kDamaged for
// an empty reply or an unknown status.
std::optional<std::string_view> DecodeHelpReply(std::string_view reply, HelpError* error = nullptr);
// nullopt when the payload is not a whole listing.
std::optional<HelpListing> DecodeHelpListing(std::string_view payload);

}  // namespace lumiread
