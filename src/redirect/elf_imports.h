// The import slots of an ELF x86-64 module loaded in this process: the global offset
// table entries its dynamic relocations bind to a named function.
#pragma once

#include <link.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

// A loaded module as the dynamic linker reports it (dl_iterate_phdr).
struct LoadedModule {
  uintptr_t base = 0;  // load bias: the difference between mapped and linked addresses
  const ElfW(Phdr) * phdr = nullptr;
  size_t phnum = 0;
  std::string name;  // path the module was loaded from; empty for the program itself
};

// Every module loaded in the process, in the dynamic linker's order.
std::vector<LoadedModule> LoadedModules();

// The last path component of a module name ("/run/x/fp.so" gives "fp.so").
std::string_view ModuleBaseName(std::string_view name);

enum class SlotSearch {
  kFound,          // at least one slot refers to the function
  kNoDynamic,      // no dynamic section, or one without symbol and string tables
  kNoRelocations,  // the dynamic section lists no relocations at all
  kNotImported,    // no slot refers to the function
};

// How a slot's page is protected once the module is loaded.
enum class SlotAccess {
  kWritable,  // in a writable segment
  kRelro,     // in the part the linker made read-only after relocation (PT_GNU_RELRO)
  kReadOnly,  // in a segment that is never writable (code, constants)
};

struct ImportSlot {
  uintptr_t* address;
  SlotAccess access;
};

// Whether [address, address + size) lies inside one of the module's loaded segments.
bool ModuleHolds(const LoadedModule& module, uintptr_t address, size_t size);

// How the page of a slot inside the module is protected.
SlotAccess SlotAccessOf(const LoadedModule& module, uintptr_t slot);

// Finds the slots of R_X86_64_JUMP_SLOT (DT_JMPREL) and R_X86_64_GLOB_DAT (DT_RELA)
// relocations whose symbol is function_name, or which hold function_address (if not
// zero) now. With
// lazy binding a call slot still points at the module's own resolver stub until the
// first call, so the name is what identifies it. Every table, symbol, name and slot
// is checked to lie inside the module's loaded segments; others are skipped.
SlotSearch FindImportSlots(const LoadedModule& module, std::string_view function_name,
                           uintptr_t function_address, std::vector<ImportSlot>* slots);

}  // namespace lumiread
