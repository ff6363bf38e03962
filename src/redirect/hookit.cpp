/*
 * Keeps one engine that is never freed, holding the target names, the registered hooks and every
 * slot it has overwritten. ApplyToTargetModules walks the loaded modules and picks those whose
 * base name matches a target. PatchModuleImports finds their slots through FindImportSlots and
 * stores into them with WriteSlot, which makes a read-only-after-relocation page writable for the
 * store. Each overwritten slot is remembered with its earlier value and module name. UnhookAll
 * uses these records to restore, newest first, only slots that still hold what the engine wrote.
 */
#include "redirect/hookit.h"

#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <list>

namespace lumiread {
namespace {

struct SavedSlot {
  uintptr_t* address;
  uintptr_t original;  // the value before the first replacement (with lazy binding: the resolver stub)
  // The value last stored; at restore, a slot that holds anything else has been changed since and
  // is left alone.
  uintptr_t written;
  std::string module;  // the module's name, so that a slot is never restored into another module
};

struct Engine {
  std::vector<std::string> targets;
  // ApplyAllHooks walks this list backwards, so the oldest entry goes first.
  std::list<HookEntry> entries;  // newest first; a list keeps the addresses HookImport returns
  std::vector<SavedSlot> saved;
};

Engine& State() {
  // Never destroyed, so that a late UnhookAll at exit still finds the saved slots.
  static Engine* engine = new Engine;
  return *engine;
}

// The program itself has an empty name, so it never matches any target.
bool IsTarget(const LoadedModule& module) {
  const std::string base(ModuleBaseName(module.name));
  for (const std::string& target : State().targets)
    if (!base.empty() && ::strcasecmp(base.c_str(), target.c_str()) == 0) return true;
  return false;
}

// One aligned 8-byte store, so a thread calling through the slot at the same moment
// sees either the old or the new address.
PatchResult WriteSlot(const LoadedModule& module, uintptr_t* slot, uintptr_t value) {
  // A slot in a never-writable segment is refused; only a RELRO page has its protection changed.
  switch (SlotAccessOf(module, reinterpret_cast<uintptr_t>(slot))) {
    case SlotAccess::kReadOnly:
      return PatchResult::kWriteRefused;
    case SlotAccess::kWritable:
      __atomic_store_n(slot, value, __ATOMIC_RELEASE);
      return PatchResult::kReplaced;
    case SlotAccess::kRelro:
      break;
  }
  // Example: with 4096-byte pages, a slot at 0x7f0012a8 gives the page 0x7f001000.
  const uintptr_t page_size = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(slot) & ~(page_size - 1));
  if (::mprotect(page, page_size, PROT_READ | PROT_WRITE) != 0) return PatchResult::kProtectFailed;
  __atomic_store_n(slot, value, __ATOMIC_RELEASE);
  ::mprotect(page, page_size, PROT_READ);
  return PatchResult::kReplaced;
}

// When the same slot in the same module is replaced again, only the written value changes.
// Example: a slot first held stub S, then got A, then B; the record keeps original S and written
// B.
void RememberSlot(const LoadedModule& module, uintptr_t* slot, uintptr_t original, uintptr_t written) {
  for (SavedSlot& saved : State().saved) {
    if (saved.address == slot && saved.module == module.name) {
      saved.written = written;
      return;
    }
  }
  State().saved.push_back({slot, original, written, module.name});
}

}  // namespace

void SetHookTargets(std::vector<std::string> target_modules) { State().targets = std::move(target_modules); }

const HookEntry* HookImport(std::string_view library, void* system_function, void* replacement,
                            std::string_view function_name) {
  if (system_function == nullptr || replacement == nullptr) return nullptr;
  // A list node never moves, so the returned address stays valid through later registrations until
  // UnhookAll clears the list.
  State().entries.push_front(
      {std::string(library), std::string(function_name), system_function, replacement});
  ApplyToTargetModules(State().entries.front());
  return &State().entries.front();
}

bool ApplyToTargetModules(const HookEntry& entry) {
  bool patched = false;
  // Modules are listed again on each call, so one loaded since the last call is included.
  for (const LoadedModule& module : LoadedModules()) {
    if (!IsTarget(module)) continue;
    if (PatchModuleImports(module, entry.library, entry.function, entry.system_function, entry.replacement) ==
        PatchResult::kReplaced)
      patched = true;
  }
  return patched;
}

bool ApplyAllHooks() {
  bool patched = false;
  // Applying the oldest first means that, when two entries name the same function, the newest is
  // written last and its replacement stays.
  for (auto it = State().entries.rbegin(); it != State().entries.rend(); ++it)
    if (ApplyToTargetModules(*it)) patched = true;
  return patched;
}

PatchResult PatchModuleImports(const LoadedModule& module, std::string_view, std::string_view function_name,
                               void* function_to_find, void* new_address) {
  std::vector<ImportSlot> slots;
  switch (FindImportSlots(module, function_name, reinterpret_cast<uintptr_t>(function_to_find), &slots)) {
    case SlotSearch::kNoDynamic:
      return PatchResult::kNoImportDirectory;
    case SlotSearch::kNoRelocations:
      return PatchResult::kEmptyImportDirectory;
    case SlotSearch::kNotImported:
      return PatchResult::kNotImported;
    case SlotSearch::kFound:
      break;
  }
  const auto value = reinterpret_cast<uintptr_t>(new_address);
  for (const ImportSlot& slot : slots) {
    const uintptr_t original = *slot.address;
    // A slot that already holds the replacement is skipped, so running ApplyAllHooks again touches
    // neither the slot nor its saved record.
    if (original == value) continue;
    PatchResult written = WriteSlot(module, slot.address, value);
    // Stops at the first slot that cannot be written; the slots written before it stay replaced
    // and remembered.
    if (written != PatchResult::kReplaced) return written;
    RememberSlot(module, slot.address, original, value);
  }
  // Also returned when every slot already held the new address.
  return PatchResult::kReplaced;
}

void UnhookAll() {
  const std::vector<LoadedModule> modules = LoadedModules();
  // Newest records first; the name and range checks keep the engine from writing into another
  // module loaded at an address an unloaded one used.
  for (auto it = State().saved.rbegin(); it != State().saved.rend(); ++it) {
    const auto where = reinterpret_cast<uintptr_t>(it->address);
    for (const LoadedModule& module : modules) {
      if (module.name != it->module || !ModuleHolds(module, where, sizeof(uintptr_t))) continue;
      if (__atomic_load_n(it->address, __ATOMIC_ACQUIRE) == it->written)
        WriteSlot(module, it->address, it->original);
      break;
    }
  }
  // Cleared whether or not each slot was restored, so a second call does nothing.
  State().saved.clear();
  State().entries.clear();
}

}  // namespace lumiread
