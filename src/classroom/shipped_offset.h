// How far a journal was shipped, kept beside it ("<journal>.shipped") and replaced atomically
// after every transaction the server committed: the server and key it was shipped to (so that
// another server, database, machine or pupil starts from the beginning), the journal
// offset up to which every record is there, and the check value of the record that ends there
// (so that a journal that was replaced is shipped again from its start, which the server's keys
// make harmless).
//
// File: four lines of text, "lumiread shipped 1", "target " and the target's bytes in hex,
// "offset " and a decimal, "check " and 8 hex digits, each ending in LF. Anything else is no
// offset: the journal is shipped from its start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

struct ShippedOffset {
  std::string target;   // ShippingTarget
  uint64_t offset = 0;  // the end of the last record shipped
  uint32_t check = 0;   // that record's check value
  bool operator==(const ShippedOffset&) const = default;
};

// The file beside the journal.
std::string ShippedOffsetPath(const std::string& journal_path);

// The target of a journal's records: the server, the machine, the pupil and the book, joined by
// NULs (none of them holds one).
std::string ShippingTarget(std::string_view server, std::string_view machine, std::string_view pupil,
                           std::string_view book);

std::string EncodeShippedOffset(const ShippedOffset& offset);
std::optional<ShippedOffset> ParseShippedOffset(std::string_view text);

// nullopt when the file is missing, unreadable or not of this format.
std::optional<ShippedOffset> ReadShippedOffset(const std::string& path);
bool WriteShippedOffset(const std::string& path, const ShippedOffset& offset);

}  // namespace lumiread
