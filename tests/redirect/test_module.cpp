// A stand-in for the plug-in library: it reads files through the file calls it imports
// from the C library, which the redirection replaces.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The exported names are looked up by the tests as written.
// NOLINTBEGIN(readability-identifier-naming)

// Modules built against glibc before 2.33 call __fxstat for fstat; bind to that version.
extern "C" int __fxstat(int version, int fd, struct stat* status);
__asm__(".symver __fxstat,__fxstat@GLIBC_2.2.5");

extern "C" {

int module_open(const char* path, int flags) { return open(path, flags, 0600); }
int module_openat(int dirfd, const char* path) { return openat(dirfd, path, O_RDONLY | O_CLOEXEC); }
ssize_t module_read(int fd, void* buffer, size_t count) { return read(fd, buffer, count); }
off_t module_lseek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }
int module_close(int fd) { return close(fd); }

long module_size(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 ? status.st_size : -1;
}

long module_size_old(int fd) {
  struct stat status;
  return __fxstat(1, fd, &status) == 0 ? status.st_size : -1;
}

// Taking the address goes through a GLOB_DAT slot rather than the call slot.
using ReadFunction = ssize_t (*)(int, void*, size_t);
ReadFunction module_read_function() { return &read; }

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
