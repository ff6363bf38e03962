/*
 * Tests import-slot hooking on loaded ELF modules. Two test modules are loaded: in one the slot
 * for read sits in a read-only relocation area, and in the other a call slot can still hold its
 * resolver stub. The tests name the target modules, hook libc's read and close, and check three
 * things: calls through the targets reach the fake, the program's own calls do not, and UnhookAll
 * puts back the saved slot values and page permissions. FakeModule builds a minimal image in
 * memory, so that PatchModuleImports and FindImportSlots can be driven to each result code and
 * bounds check without the dynamic loader.
 */
#include "redirect/hookit.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "redirect/elf_imports.h"
#include "test_modules.h"

namespace lumiread {
namespace {

using testing::kLazyModule;
using testing::kNowModule;
using testing::TestModule;

// No one-byte read could return 4242, so seeing it proves the call went through the hook.
ssize_t FakeRead(int, void*, size_t) { return 4242; }

// On no match this records a non-fatal failure and returns a default LoadedModule, so the test
// fails at its next check.
LoadedModule FindModule(const char* name) {
  for (const LoadedModule& module : LoadedModules())
    if (ModuleBaseName(module.name) == name) return module;
  ADD_FAILURE() << name << " is not loaded";
  return {};
}

// Returns null when no slot is found, after the failed expectation has been recorded.
uintptr_t* ReadSlot(const LoadedModule& module) {
  std::vector<ImportSlot> slots;
  EXPECT_EQ(FindImportSlots(module, "read", 0, &slots), SlotSearch::kFound);
  return slots.empty() ? nullptr : slots[0].address;
}

// The permissions /proc/self/maps lists for the mapping holding address ("r--p"...).
std::string Permissions(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto where = reinterpret_cast<uintptr_t>(address);
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions;
    fields >> range >> permissions;
    // A maps line starts with "start-end" in hex; the range is half-open, so an address equal to
    // end belongs to the next mapping.
    const uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (where >= start && where < end) return permissions;
  }
  // Empty when no mapping holds the address.
  return "";
}

void* SystemRead() { return ::dlsym(RTLD_DEFAULT, "read"); }

class HookitTest : public ::testing::Test {
 protected:
  // Unhooking in TearDown means a failed assertion partway through cannot leave slots pointing at
  // fakes for later tests.
  void TearDown() override { UnhookAll(); }
  TestModule lazy_{kLazyModule};
  TestModule now_{kNowModule};
};

TEST_F(HookitTest, ReplacesAndRestoresSlotsInTargetModulesOnly) {
  // Upper case: target names are compared ignoring case.
  std::string upper = kLazyModule.name;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  SetHookTargets({upper, kNowModule.name});
  const LoadedModule lazy = FindModule(kLazyModule.name), now = FindModule(kNowModule.name);
  uintptr_t* lazy_slot = ReadSlot(lazy);
  uintptr_t* now_slot = ReadSlot(now);
  // Saved before hooking so that the restore can be checked value for value.
  const uintptr_t lazy_before = *lazy_slot, now_before = *now_slot;
  // The slot lies in the module's RELRO area and is read-only once loading is done; hooking must
  // write it and still leave it r--p afterwards, as the checks below show.
  EXPECT_EQ(SlotAccessOf(now, reinterpret_cast<uintptr_t>(now_slot)), SlotAccess::kRelro);
  EXPECT_EQ(Permissions(now_slot), "r--p");

  const HookEntry* entry = HookImport("libc.so.6", SystemRead(), reinterpret_cast<void*>(&FakeRead), "read");
  ASSERT_NE(entry, nullptr);
  char byte;
  // fd 0 would normally read stdin; 4242 shows that both modules' slots now lead to FakeRead.
  EXPECT_EQ(lazy_.read(0, &byte, 1), 4242);
  EXPECT_EQ(now_.read(0, &byte, 1), 4242);
  EXPECT_EQ(Permissions(now_slot), "r--p");
  // The program itself is no target.
  int fd = ::open("/proc/self/exe", O_RDONLY);
  // ::read goes through the test program's own slot, which is not a target, so it reads a real
  // byte.
  EXPECT_EQ(::read(fd, &byte, 1), 1);
  ::close(fd);
  // Applying again keeps the values saved first.
  EXPECT_TRUE(ApplyToTargetModules(*entry));

  UnhookAll();
  // Restoring writes back the values saved at the first hook, not those of the second apply.
  EXPECT_EQ(*lazy_slot, lazy_before);
  EXPECT_EQ(*now_slot, now_before);
  EXPECT_EQ(Permissions(now_slot), "r--p");
  fd = ::open("/proc/self/exe", O_RDONLY);
  EXPECT_EQ(lazy_.read(fd, &byte, 1), 1);
  EXPECT_EQ(now_.read(fd, &byte, 1), 1);
  ::close(fd);
  // That call may have bound the lazy slot (whether it was bound before depends on the linker
  // that made the module); unhooking again leaves it as it is.
  const uintptr_t lazy_called = *lazy_slot;
  UnhookAll();
  EXPECT_EQ(*lazy_slot, lazy_called);
}

TEST_F(HookitTest, LazyCallSlotsAreFoundByName) {
  SetHookTargets({kLazyModule.name});
  const LoadedModule lazy = FindModule(kLazyModule.name);
  // close has not been called through the module yet: its slot holds the resolver stub.
  std::vector<ImportSlot> slots;
  ASSERT_EQ(FindImportSlots(lazy, "close", 0, &slots), SlotSearch::kFound);
  // Because the slot does not hold close's address, a search by its value alone would miss it, so
  // it has to be found by the symbol's name.
  EXPECT_NE(*slots[0].address, reinterpret_cast<uintptr_t>(::dlsym(RTLD_DEFAULT, "close")));
  // The unary plus turns the captureless lambda into a plain function pointer, which can then be
  // cast to void*.
  auto fake_close = +[](int) { return 77; };
  ASSERT_NE(
      HookImport("libc.so.6", ::dlsym(RTLD_DEFAULT, "close"), reinterpret_cast<void*>(fake_close), "close"),
      nullptr);
  // 77 for fd -1 shows that the fake ran instead of the real close failing.
  EXPECT_EQ(lazy_.close(-1), 77);
}

TEST_F(HookitTest, RefusesNullAddressesAndReportsMissingImports) {
  SetHookTargets({kLazyModule.name});
  EXPECT_EQ(HookImport("libc.so.6", nullptr, reinterpret_cast<void*>(&FakeRead), "read"), nullptr);
  EXPECT_EQ(HookImport("libc.so.6", SystemRead(), nullptr, "read"), nullptr);
  char byte;
  // read on -1 still fails with -1, so neither refused call patched anything.
  EXPECT_EQ(lazy_.read(-1, &byte, 1), -1);
  // chdir is not among the lazy module's imports.
  EXPECT_EQ(PatchModuleImports(FindModule(kLazyModule.name), "libc.so.6", "chdir",
                               ::dlsym(RTLD_DEFAULT, "chdir"), reinterpret_cast<void*>(&FakeRead)),
            PatchResult::kNotImported);
}

// A module image built in memory: one loadable segment holding a dynamic section, a
// symbol table naming "read" and one call-slot relocation for it.
struct FakeModule {
  // Table offsets inside image, 256 bytes apart, with the slot at 1024; all of them lie within the
  // single 4096-byte load segment.
  static constexpr size_t kDynamic = 0, kSymbols = 256, kStrings = 512, kRelocations = 768, kSlot = 1024;
  // Zero-filled, so the dynamic entries after the last one set read as DT_NULL, which ends the
  // list, and symbol 0 stays the null symbol.
  alignas(4096) uint8_t image[4096] = {};
  ElfW(Phdr) phdr[2] = {};

  // writable decides whether PF_W is set on the load segment; with_relocations adds the jump-slot
  // table, and leaving it out gives a dynamic section with no imports.
  FakeModule(bool writable, bool with_relocations) {
    phdr[0].p_type = PT_LOAD;
    phdr[0].p_memsz = sizeof(image);
    phdr[0].p_flags = PF_R | (writable ? PF_W : 0);
    phdr[1].p_type = PT_DYNAMIC;
    phdr[1].p_vaddr = kDynamic;
    // Room for eight entries: at most six are set, and the zeroed rest end the list.
    phdr[1].p_memsz = 8 * sizeof(ElfW(Dyn));
    auto* dyn = reinterpret_cast<ElfW(Dyn)*>(image + kDynamic);
    size_t n = 0;
    dyn[n++] = {DT_SYMTAB, {kSymbols}};
    dyn[n++] = {DT_STRTAB, {kStrings}};
    // Six bytes: a NUL for name offset 0, then "read" and its own NUL.
    dyn[n++] = {DT_STRSZ, {6}};
    if (with_relocations) {
      dyn[n++] = {DT_JMPREL, {kRelocations}};
      dyn[n++] = {DT_PLTRELSZ, {sizeof(ElfW(Rela))}};
      dyn[n++] = {DT_PLTREL, {DT_RELA}};
    }
    std::memcpy(image + kStrings, "\0read", 6);
    // Symbol 1 names "read" through string offset 1.
    reinterpret_cast<ElfW(Sym)*>(image + kSymbols)[1].st_name = 1;
    auto* rela = reinterpret_cast<ElfW(Rela)*>(image + kRelocations);
    rela->r_offset = kSlot;
    // One x86-64 jump-slot relocation for symbol 1, whose target is the slot at kSlot.
    rela->r_info = ELF64_R_INFO(1, R_X86_64_JUMP_SLOT);
  }
  // A phnum of 1 hides the PT_DYNAMIC header, which gives a module with no dynamic section.
  LoadedModule module(size_t phnum = 2) const {
    return {reinterpret_cast<uintptr_t>(image), phdr, phnum, "fake.so"};
  }
  uintptr_t slot() const { return *reinterpret_cast<const uintptr_t*>(image + kSlot); }
};

TEST(HookitPatch, ResultCodes) {
  void* fake = reinterpret_cast<void*>(&FakeRead);
  FakeModule writable(true, true);
  // With only the load header visible, no dynamic section can be found.
  EXPECT_EQ(PatchModuleImports(writable.module(1), "", "read", nullptr, fake),
            PatchResult::kNoImportDirectory);
  // No symbol in the table is named write.
  EXPECT_EQ(PatchModuleImports(writable.module(), "", "write", nullptr, fake), PatchResult::kNotImported);
  EXPECT_EQ(PatchModuleImports(writable.module(), "", "read", nullptr, fake), PatchResult::kReplaced);
  EXPECT_EQ(writable.slot(), reinterpret_cast<uintptr_t>(fake));

  FakeModule read_only(false, true);
  // Without PF_W the write is refused and the slot keeps its 0.
  EXPECT_EQ(PatchModuleImports(read_only.module(), "", "read", nullptr, fake), PatchResult::kWriteRefused);
  EXPECT_EQ(read_only.slot(), 0u);

  FakeModule no_relocations(true, false);
  EXPECT_EQ(PatchModuleImports(no_relocations.module(), "", "read", nullptr, fake),
            PatchResult::kEmptyImportDirectory);
  UnhookAll();  // the fake module is not loaded: its slot is left alone
  EXPECT_EQ(writable.slot(), reinterpret_cast<uintptr_t>(fake));
}

TEST(HookitPatch, SkipsTablesAndSlotsOutsideTheModule) {
  FakeModule module(true, true);
  auto* rela = reinterpret_cast<ElfW(Rela)*>(module.image + FakeModule::kRelocations);
  std::vector<ImportSlot> slots;
  // A slot offset of 1 MiB lies far past the 4096-byte image, so the relocation is skipped and
  // read counts as not imported.
  rela->r_offset = 1 << 20;
  EXPECT_EQ(FindImportSlots(module.module(), "read", 0, &slots), SlotSearch::kNotImported);
  rela->r_offset = FakeModule::kSlot;
  // A symbol index of 1 << 24 points past any symbol the image holds, so this relocation is
  // skipped as well.
  rela->r_info = ELF64_R_INFO(1 << 24, R_X86_64_JUMP_SLOT);
  EXPECT_EQ(FindImportSlots(module.module(), "read", 0, &slots), SlotSearch::kNotImported);
  reinterpret_cast<ElfW(Dyn)*>(module.image)[2].d_un.d_val = 1 << 20;  // DT_STRSZ past the end
  // A string table reaching past the image makes the whole dynamic section unusable, not just this
  // one import.
  EXPECT_EQ(FindImportSlots(module.module(), "read", 0, &slots), SlotSearch::kNoDynamic);
  // None of the three failed searches added a slot.
  EXPECT_TRUE(slots.empty());
}

}  // namespace
}  // namespace lumiread
