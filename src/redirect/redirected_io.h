// The file calls as the redirection serves them: a descriptor opened on a placeholder
// reads, seeks and reports the size of the placeholder's content from memory; every
// other descriptor behaves exactly as with the system calls (apart from one 32-byte
// probe when it is first seen). The file-call interceptors (file_hooks.h) and the
// reader for the web engine (run_file_reader.h) are both thin entrances to these.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "redirect/redirect_error.h"

namespace lumiread {

// openat(2), except that a blocked Flash Player path (blocked_paths.h) fails with
// EACCES without being opened. A descriptor opened for reading is identified at once:
// a regular file whose first 32 bytes are a registered token is redirected. The probe
// reads with pread, so the file position does not move. With O_DIRECT the probe goes
// through a second, plain descriptor on the same file. The content of a redirected
// descriptor is decoded here when no earlier open needed it; when that fails the
// descriptor is closed and the open fails with EIO (damaged entry) or ENOMEM. *error
// says why any open failed.
int RedirectOpenAt(int dirfd, const char* path, int flags, mode_t mode, RedirectError* error = nullptr);

// read(2). Redirected: copies min(count, size - position) bytes and advances the
// position; at or past the end it returns 0. A descriptor first identified here (its
// number was handed out behind the interceptors' back) has its content decoded here,
// failing with EIO or ENOMEM as an open would.
ssize_t RedirectRead(int fd, void* buffer, size_t count);

// lseek(2). Redirected: SEEK_SET, SEEK_CUR and SEEK_END move the descriptor's own
// position. A target beyond the content is returned as computed, and the position
// stops at the end (reads there return 0); a negative or overflowing target, or any
// other whence, fails with EINVAL and leaves the position as it was.
off_t RedirectSeek(int fd, off_t offset, int whence);

// fstat(2). Redirected: the placeholder's own status with the content's size.
int RedirectFstat(int fd, struct stat* status);

// Puts the content's size into a status the system filled for fd (the placeholder's
// own) when fd is redirected. False (errno EIO or ENOMEM) when the content of a
// descriptor first identified here cannot be decoded.
bool AdjustRedirectedStatus(int fd, struct stat* status);

// close(2); the descriptor's state is forgotten first, so its number starts afresh.
int RedirectClose(int fd);

}  // namespace lumiread
