#include "ui/help/help_sandbox.h"

#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace lumiread {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Sets a resource's limit, soft and hard, to value or the lower hard limit the process has.
bool SetLimit(int resource, rlim_t value) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return false;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < value) value = limit.rlim_max;
  limit = {value, value};
  return ::setrlimit(resource, &limit) == 0;
}

}  // namespace

bool LimitHelpReader() {
  if (::close_range(4, ~0u, 0) != 0) return false;
  if (::prctl(PR_SET_DUMPABLE, 0) != 0) return false;
  if (!SetLimit(RLIMIT_CORE, 0) || !SetLimit(RLIMIT_FSIZE, 0) || !SetLimit(RLIMIT_NPROC, 0) ||
      !SetLimit(RLIMIT_CPU, kHelpReaderSeconds)) {
    return false;
  }
  return kAddressSanitizer || SetLimit(RLIMIT_AS, kHelpReaderMemory);
}

bool ConfineHelpReader() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (filter == nullptr) return false;
  bool added = true;
  auto allow = [&](int call, auto... conditions) {
    added =
        added && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, sizeof...(conditions), conditions...) == 0;
  };
  // Reading the file chmlib holds open.
  allow(SCMP_SYS(read));
  allow(SCMP_SYS(pread64));
  allow(SCMP_SYS(lseek));
  allow(SCMP_SYS(close));
  // The reply, on standard output only.
  allow(SCMP_SYS(write), scmp_arg_cmp{0, SCMP_CMP_EQ, STDOUT_FILENO, 0});
  // Memory, never executable.
  allow(SCMP_SYS(brk));
  const scmp_arg_cmp not_executable{2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0};
  allow(SCMP_SYS(mmap), not_executable);
  allow(SCMP_SYS(mprotect), not_executable);
  allow(SCMP_SYS(mremap));
  allow(SCMP_SYS(munmap));
  allow(SCMP_SYS(madvise));
  allow(SCMP_SYS(futex));
  allow(SCMP_SYS(rt_sigreturn));
  allow(SCMP_SYS(exit));
  allow(SCMP_SYS(exit_group));
  // The address sanitizer's exit takes down its signal stack.
  if (kAddressSanitizer) allow(SCMP_SYS(sigaltstack));
  // seccomp_load sets no-new-privileges first (the library's default).
  const bool loaded = added && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return loaded;
}

}  // namespace lumiread
