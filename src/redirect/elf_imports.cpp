/*
 * Finds the pointer-sized slots through which a loaded module reaches a given function.
 * ReadDynamic collects the symbol, string and relocation tables named in the module's PT_DYNAMIC
 * segment, SlotCollector scans its x86-64 jump-slot and GLOB_DAT relocations, and SlotAccessOf
 * reports the protection each slot lives under. Every address read from the module is first
 * checked with ModuleHolds against its PT_LOAD segments.
 */
#include "redirect/elf_imports.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace lumiread {
namespace {

// The PT_LOAD segment holding [address, address + size), or null.
const ElfW(Phdr) * SegmentHolding(const LoadedModule& module, uintptr_t address, size_t size) {
  // The whole range must fit inside one PT_LOAD segment's memory image, p_memsz, which includes
  // its zero-filled part.
  for (size_t i = 0; i < module.phnum; ++i) {
    const ElfW(Phdr)& ph = module.phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t start = 0, end = 0, last = 0;
    if (__builtin_add_overflow(module.base, ph.p_vaddr, &start)) continue;
    if (__builtin_add_overflow(start, ph.p_memsz, &end)) continue;
    // A wrapping request range can fit nowhere, so the search stops at once.
    if (__builtin_add_overflow(address, size, &last)) return nullptr;
    if (address >= start && last <= end) return &ph;
  }
  return nullptr;
}

// The dynamic linker rewrites most address entries of a loaded module's dynamic
// section to run-time addresses, but not all (nor for every module): an entry below
// the load bias is still a link-time address.
uintptr_t RunTimeAddress(const LoadedModule& module, uintptr_t value) {
  // Example: with base 0x7f0000000000 an entry 0x3e00 becomes 0x7f0000003e00, while an entry
  // already equal to 0x7f0000003e00 is left alone.
  return value < module.base ? value + module.base : value;
}

// A zero address or size means the tag was absent; relaent starts as one Rela so a module lacking
// DT_RELAENT is still scanned.
struct DynamicTables {
  uintptr_t symtab = 0;
  uintptr_t strtab = 0;
  size_t strsz = 0;
  uintptr_t jmprel = 0;
  size_t pltrelsz = 0;
  bool plt_is_rela = true;
  uintptr_t rela = 0;
  size_t relasz = 0;
  size_t relaent = sizeof(ElfW(Rela));
};

bool ReadDynamic(const LoadedModule& module, DynamicTables* tables) {
  for (size_t i = 0; i < module.phnum; ++i) {
    const ElfW(Phdr)& ph = module.phdr[i];
    if (ph.p_type != PT_DYNAMIC) continue;
    uintptr_t address = module.base + ph.p_vaddr;
    size_t count = ph.p_memsz / sizeof(ElfW(Dyn));
    // The dynamic array itself must lie inside a loaded segment before any entry is read.
    if (!ModuleHolds(module, address, count * sizeof(ElfW(Dyn)))) return false;
    const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(address);
    for (size_t k = 0; k < count && dyn[k].d_tag != DT_NULL; ++k) {
      const uintptr_t value = dyn[k].d_un.d_val;
      switch (dyn[k].d_tag) {
        case DT_SYMTAB:
          tables->symtab = RunTimeAddress(module, value);
          break;
        case DT_STRTAB:
          tables->strtab = RunTimeAddress(module, value);
          break;
        case DT_STRSZ:
          tables->strsz = value;
          break;
        case DT_JMPREL:
          tables->jmprel = RunTimeAddress(module, value);
          break;
        case DT_PLTRELSZ:
          tables->pltrelsz = value;
          break;
        case DT_PLTREL:
          tables->plt_is_rela = value == DT_RELA;
          break;
        case DT_RELA:
          tables->rela = RunTimeAddress(module, value);
          break;
        case DT_RELASZ:
          tables->relasz = value;
          break;
        case DT_RELAENT:
          tables->relaent = value;
          break;
        default:
          break;
      }
    }
    // Only the first PT_DYNAMIC is used; names are later read within strtab plus strsz, so that
    // whole range must be mapped.
    return tables->symtab != 0 && tables->strtab != 0 && ModuleHolds(module, tables->strtab, tables->strsz);
  }
  return false;
}

// Appends the wanted function's slots from one module's relocation tables; it keeps references to
// the caller's module and tables, so it lives only within one FindImportSlots call.
class SlotCollector {
 public:
  SlotCollector(const LoadedModule& module, const DynamicTables& tables, std::string_view name,
                uintptr_t address, std::vector<ImportSlot>* slots)
      : module_(module), tables_(tables), name_(name), address_(address), slots_(slots) {}

  void Scan(uintptr_t table, size_t size) {
    if (table == 0 || size == 0 || !ModuleHolds(module_, table, size)) return;
    const auto* rela = reinterpret_cast<const ElfW(Rela)*>(table);
    for (size_t i = 0; i < size / sizeof(ElfW(Rela)); ++i) {
      const uint32_t type = ELF64_R_TYPE(rela[i].r_info);
      if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT) continue;
      uintptr_t slot = 0;
      if (__builtin_add_overflow(module_.base, rela[i].r_offset, &slot)) continue;
      // Misaligned slots, or ones outside the module's segments, are skipped before they are read.
      if (slot % alignof(uintptr_t) != 0 || !ModuleHolds(module_, slot, sizeof(uintptr_t))) continue;
      // A slot counts when it already holds the function's address, whatever its symbol, or else
      // when its symbol has the function's name; an address of 0 turns off the first test.
      const bool holds = address_ != 0 && *reinterpret_cast<uintptr_t*>(slot) == address_;
      if (!holds && !NameMatches(ELF64_R_SYM(rela[i].r_info))) continue;
      auto* where = reinterpret_cast<uintptr_t*>(slot);
      // A slot already in the vector, from the other table or an earlier call, is not added twice.
      if (std::none_of(slots_->begin(), slots_->end(),
                       [&](const ImportSlot& s) { return s.address == where; }))
        slots_->push_back({where, SlotAccessOf(module_, slot)});
    }
  }

 private:
  bool NameMatches(size_t index) const {
    // Symbol 0 is the reserved undefined entry and has no name.
    if (index == 0) return false;
    uintptr_t symbol = 0;
    if (__builtin_mul_overflow(index, sizeof(ElfW(Sym)), &symbol) ||
        __builtin_add_overflow(symbol, tables_.symtab, &symbol) ||
        !ModuleHolds(module_, symbol, sizeof(ElfW(Sym))))
      return false;
    const size_t offset = reinterpret_cast<const ElfW(Sym)*>(symbol)->st_name;
    if (offset >= tables_.strsz) return false;
    const char* text = reinterpret_cast<const char*>(tables_.strtab) + offset;
    // Bounding strnlen by the rest of strtab keeps an unterminated name from running past the
    // table.
    const size_t length = ::strnlen(text, tables_.strsz - offset);
    return std::string_view(text, length) == name_;
  }

  const LoadedModule& module_;
  const DynamicTables& tables_;
  std::string_view name_;
  uintptr_t address_;
  std::vector<ImportSlot>* slots_;
};

int CollectModule(dl_phdr_info* info, size_t, void* data) {
  auto* modules = static_cast<std::vector<LoadedModule>*>(data);
  modules->push_back(
      {info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum, info->dlpi_name ? info->dlpi_name : ""});
  // Returning 0 keeps dl_iterate_phdr going through every module.
  return 0;
}

}  // namespace

bool ModuleHolds(const LoadedModule& module, uintptr_t address, size_t size) {
  return SegmentHolding(module, address, size) != nullptr;
}

SlotAccess SlotAccessOf(const LoadedModule& module, uintptr_t slot) {
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (size_t i = 0; i < module.phnum; ++i) {
    const ElfW(Phdr)& ph = module.phdr[i];
    if (ph.p_type != PT_GNU_RELRO) continue;
    // The linker protects only the whole pages of the range.
    uintptr_t start = (module.base + ph.p_vaddr) & ~(page - 1);
    uintptr_t end = (module.base + ph.p_vaddr + ph.p_memsz) & ~(page - 1);
    // Checked before the PT_LOAD flags, so a RELRO slot is kRelro even when its segment carries
    // PF_W.
    if (slot >= start && slot < end) return SlotAccess::kRelro;
  }
  const ElfW(Phdr)* segment = SegmentHolding(module, slot, sizeof(uintptr_t));
  return segment != nullptr && (segment->p_flags & PF_W) != 0 ? SlotAccess::kWritable : SlotAccess::kReadOnly;
}

std::vector<LoadedModule> LoadedModules() {
  std::vector<LoadedModule> modules;
  ::dl_iterate_phdr(CollectModule, &modules);
  return modules;
}

std::string_view ModuleBaseName(std::string_view name) {
  size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

SlotSearch FindImportSlots(const LoadedModule& module, std::string_view function_name,
                           uintptr_t function_address, std::vector<ImportSlot>* slots) {
  DynamicTables tables;
  // kNoDynamic covers a missing PT_DYNAMIC, an unmapped dynamic array, no symbol or string table,
  // or a string table outside the segments.
  if (!ReadDynamic(module, &tables)) return SlotSearch::kNoDynamic;
  const bool has_plt = tables.jmprel != 0 && tables.pltrelsz != 0;
  const bool has_rela = tables.rela != 0 && tables.relasz != 0;
  if (!has_plt && !has_rela) return SlotSearch::kNoRelocations;
  const size_t before = slots->size();
  SlotCollector collector(module, tables, function_name, function_address, slots);
  // A PLT table of Rel entries, or a Rela table with an unexpected entry size, is not scanned, so
  // such a module can report kNotImported.
  if (has_plt && tables.plt_is_rela) collector.Scan(tables.jmprel, tables.pltrelsz);
  if (has_rela && tables.relaent == sizeof(ElfW(Rela))) collector.Scan(tables.rela, tables.relasz);
  // Only slots added by this call count, so a vector shared across modules still gives a result
  // for each module.
  return slots->size() > before ? SlotSearch::kFound : SlotSearch::kNotImported;
}

}  // namespace lumiread
