// The stand-in plug-in libraries built beside the tests, loaded with dlopen.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace lumiread::testing {

struct ModuleInfo {
  const char* label;
  const char* path;
  const char* name;
  bool operator==(const ModuleInfo& other) const { return std::string_view(label) == other.label; }
};

inline const ModuleInfo kLazyModule{"Lazy", MODULE_LAZY_PATH, MODULE_LAZY_NAME};
inline const ModuleInfo kNowModule{"Now", MODULE_NOW_PATH, MODULE_NOW_NAME};
inline const ModuleInfo kLateModule{"Late", MODULE_LATE_PATH, MODULE_LATE_NAME};

// The module's exported helpers, each calling one imported file function.
class TestModule {
 public:
  // Lazy binding for the lazy module, so its call slots still hold resolver stubs.
  explicit TestModule(const ModuleInfo& info) : info_(info) {
    handle_ = ::dlopen(info.path, RTLD_LAZY | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << ::dlerror();
    Bind(open, "module_open");
    Bind(openat, "module_openat");
    Bind(read, "module_read");
    Bind(lseek, "module_lseek");
    Bind(close, "module_close");
    Bind(size, "module_size");
    Bind(size_old, "module_size_old");
    Bind(read_function, "module_read_function");
  }
  ~TestModule() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  TestModule(const TestModule&) = delete;
  TestModule& operator=(const TestModule&) = delete;

  const ModuleInfo& info() const { return info_; }

  // Reads everything from the current position.
  std::string ReadRest(int fd) {
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) all.append(buffer, static_cast<size_t>(n));
    return all;
  }

  int (*open)(const char*, int) = nullptr;
  int (*openat)(int, const char*) = nullptr;
  ssize_t (*read)(int, void*, size_t) = nullptr;
  off_t (*lseek)(int, off_t, int) = nullptr;
  int (*close)(int) = nullptr;
  long (*size)(int) = nullptr;
  long (*size_old)(int) = nullptr;
  ssize_t (*(*read_function)())(int, void*, size_t) = nullptr;

 private:
  template <typename F>
  void Bind(F& function, const char* name) {
    function = reinterpret_cast<F>(handle_ != nullptr ? ::dlsym(handle_, name) : nullptr);
    ASSERT_NE(function, nullptr) << name;
  }

  ModuleInfo info_;
  void* handle_ = nullptr;
};

}  // namespace lumiread::testing
