/*
 * Turns names into small integer identifiers and back: Intern stores each new name once and keys
 * the map by a view into the stored string, Name indexes names_ by identifier minus one, and a
 * process-wide instance is made lazily and can be dropped by tests.
 */
#include "flash/identifier_table.h"

#include <memory>

namespace lumiread {

uintptr_t IdentifierTable::Intern(std::string_view name) {
  if (auto found = ids_.find(name); found != ids_.end()) return found->second;
  if (name == kReservedName) return kReservedId;
  names_.emplace_back(name);
  // The first new name gets 1 and the second gets 2, which matches the id - 1 lookup in Name.
  uintptr_t id = names_.size();
  ids_.emplace(names_.back(), id);
  return id;
}

std::optional<std::string_view> IdentifierTable::Name(uintptr_t id) const {
  if (id == kReservedId) return kReservedName;
  // Zero, or any id past the last stored name, names nothing.
  if (id == 0 || id > names_.size()) return std::nullopt;
  return names_[id - 1];
}

namespace {
std::unique_ptr<IdentifierTable>& TableSlot() {
  static std::unique_ptr<IdentifierTable> table;
  return table;
}
}  // namespace

IdentifierTable& GetIdentifierTable() {
  auto& table = TableSlot();
  if (!table) table = std::make_unique<IdentifierTable>();
  return *table;
}

// The next GetIdentifierTable call builds an empty table, so numbering starts again at 1.
void ResetIdentifierTableForTest() { TableSlot().reset(); }

}  // namespace lumiread
