// The names a plug-in interns (NPN_GetStringIdentifier). An identifier is the name's 1-based position
// in the table, so identifiers are small integers and never pointers; 0 is no identifier.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumiread {

class IdentifierTable {
 public:
  // The movie runtime's own call name has a fixed identifier and takes no position in the table.
  static constexpr std::string_view kReservedName = "swhxCall";
  static constexpr uintptr_t kReservedId = 0xFEEBBCC;

  // The name's identifier, adding the name when it is new. Names are never removed.
  uintptr_t Intern(std::string_view name);
  // The name behind an identifier, or nothing for an identifier that names nothing.
  std::optional<std::string_view> Name(uintptr_t id) const;

 private:
  std::deque<std::string> names_;                        // a deque never moves its elements
  std::unordered_map<std::string_view, uintptr_t> ids_;  // keys view into names_
};

// The process-wide table, made on first use.
IdentifierTable& GetIdentifierTable();
void ResetIdentifierTableForTest();

}  // namespace lumiread
