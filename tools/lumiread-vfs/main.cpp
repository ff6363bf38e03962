// lumiread-vfs: builds, inspects and checks book archives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "lumiread-vfs/archive_writer.h"
#include "platform/atomic_file.h"
#include "vfs/archive.h"
#include "vfs/archive_format.h"
#include "vfs/archive_name.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

// Exit status for bad arguments and for local I/O failures, such as writing standard output or
// creating DEST, as opposed to archive errors.
constexpr int kUsageError = 1;
constexpr int kSkippedEntries = 3;  // extract: some entries could not be written
// Returned both by main on std::bad_alloc and by WriterFailure for a writer kNoMemory error, so
// running out of memory always gives the same status.
constexpr int kNoMemory = 7;

// Returns status unchanged so that callers can write "return Complain(...)". A status of 0 is used
// for warnings that do not end the run, such as skipped entries.
int Complain(const std::string& message, int status) {
  std::fprintf(stderr, "lumiread-vfs: %s\n", message.c_str());
  return status;
}

// The exit status is the VfsError's numeric value, so the process status tells which kind of
// archive error occurred.
int ArchiveFailure(const std::string& what, VfsError error) {
  return Complain(what + ": " + DescribeVfsError(error), static_cast<int>(error));
}

// A node's children in directory order (the lists hold them in reverse).
std::vector<VfsNode*> Children(VfsNode* first) {
  std::vector<VfsNode*> children;
  // Follows next_sibling until nullptr; a null first gives an empty vector.
  for (VfsNode* node = first; node != nullptr; node = node->next_sibling) children.push_back(node);
  std::reverse(children.begin(), children.end());
  return children;
}

// Calls visit(node, archive path) for every node below first, in directory order.
template <typename Visit>
void Walk(VfsNode* first, const std::string& prefix, Visit&& visit) {
  // Pre-order: a folder is visited before its contents. With an empty prefix, top-level paths come
  // out as "/name", and a child of "/book" becomes "/book/info.txt".
  for (VfsNode* node : Children(first)) {
    const std::string path = prefix + "/" + Utf16ToUtf8(node->name);
    visit(node, path);
    if (node->is_folder()) Walk(node->first_child, path, visit);
  }
}

// key_hex holds whatever --key gave (empty when the option is absent), and ResolveArchiveKey
// decides what that means.
struct Common {
  std::string archive;
  std::string key_hex;
};

// status is written only on failure, so callers start it at 0 and return it when nullptr comes
// back. A bad key gives kUsageError; a failed open gives the VfsError value with
// DescribeBookOpenError's text.
std::unique_ptr<VfsArchive> Open(const Common& common, int* status) {
  const std::optional<ArchiveKey> key = ResolveArchiveKey(common.key_hex);
  if (!key) {
    *status = Complain("the archive key must be 64 hexadecimal digits", kUsageError);
    return nullptr;
  }
  VfsError error = VfsError::kNone;
  std::unique_ptr<VfsArchive> archive = OpenBookArchive(common.archive, *key, &error);
  if (!archive) {
    *status = Complain(common.archive + ": " + DescribeBookOpenError(common.archive, error),
                       static_cast<int>(error));
  }
  return archive;
}

// Columns are plain size, stored size, a mark and the path. The mark is "?" when IsNodeCompressed
// has no answer, "z" when compressed and "." when stored. Folders get dashes and a trailing slash.
void PrintEntry(VfsArchive& archive, VfsNode* node, const std::string& path) {
  if (node->is_folder()) {
    std::printf("%10s %10s %s %s/\n", "-", "-", "-", path.c_str());
    return;
  }
  const std::optional<bool> compressed = IsNodeCompressed(archive, *node);
  std::printf("%10u %10u %s %s\n", node->plain_size, node->stored_size,
              !compressed   ? "?"
              : *compressed ? "z"
                            : ".",
              path.c_str());
}

int List(const Common& common, const std::string& inner) {
  int status = 0;
  std::unique_ptr<VfsArchive> archive = Open(common, &status);
  if (!archive) return status;
  VfsNode* first = archive->root();
  std::string prefix;
  if (!inner.empty()) {
    VfsError error = VfsError::kNone;
    // The lookup starts from the root (nullptr). Without a match, the exit status is the lookup's
    // VfsError.
    VfsNode* node = FindNode(*archive, nullptr, std::string_view(inner), &error);
    if (node == nullptr) return ArchiveFailure(inner, error);
    // Normalises PATH for display: "book/" becomes "/book/" and then "/book". A lone "/" is never
    // stripped below one character.
    prefix = inner.front() == '/' ? inner : "/" + inner;
    while (prefix.size() > 1 && (prefix.back() == '/' || prefix.back() == '\\')) prefix.pop_back();
    PrintEntry(*archive, node, prefix);
    // A file prints as its single line; a folder goes on to list its subtree under the normalised
    // prefix.
    if (!node->is_folder()) return 0;
    first = node->first_child;
  }
  Walk(first, prefix, [&](VfsNode* node, const std::string& path) { PrintEntry(*archive, node, path); });
  return 0;
}

int Cat(const Common& common, const std::string& inner) {
  int status = 0;
  std::unique_ptr<VfsArchive> archive = Open(common, &status);
  if (!archive) return status;
  VfsError error = VfsError::kNone;
  // The whole file is decoded into memory before anything is written, so a damaged entry prints
  // nothing to standard output.
  const FileBuffer content = ReadArchiveFile(*archive, inner, nullptr, &error);
  if (!content) return ArchiveFailure(inner, error);
  if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size()) {
    return Complain("cannot write to standard output", kUsageError);
  }
  return 0;
}

bool WriteExtracted(int folder_fd, const std::string& name, const FileBuffer& content) {
  // O_NOFOLLOW and O_EXCL: a link planted in the destination cannot redirect the write.
  const int fd =
      ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  // O_EXCL makes an existing name fail here instead of being overwritten; the caller records such
  // names as skipped.
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content.data(), content.size());
  // close runs before ok is tested, so the descriptor is closed even after a failed write. Any
  // failure removes the partly written file.
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlinkat(folder_fd, name.c_str(), 0);
  return ok;
}

// Opens (making it first when missing) the folder name inside folder_fd. Every folder
// is entered through the open one above it and never through a link, so swapping a
// folder for a link while the extraction runs cannot lead it outside DEST.
int OpenExtractFolder(int folder_fd, const std::string& name) {
  // EEXIST is tolerated so an existing folder is reused. If that name is a file or a link, the
  // O_DIRECTORY and O_NOFOLLOW open fails, and -1 is returned. The caller owns and closes the
  // returned descriptor.
  if (::mkdirat(folder_fd, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  return ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// State shared by every level of the recursive ExtractLevel.
struct Extraction {
  VfsArchive& archive;
  int status = 0;                    // the archive error of the last damaged entry
  std::vector<std::string> skipped;  // archive paths that could not be written
};

// folder is the node whose children are being written (nullptr at the top) and is used for the
// duplicate check. folder_fd is the open destination folder for it and stays owned by the caller.
void ExtractLevel(Extraction& run, VfsNode* folder, VfsNode* first, int folder_fd,
                  const std::string& prefix) {
  for (VfsNode* node : Children(first)) {
    const std::string name = Utf16ToUtf8(node->name);
    const std::string path = prefix + "/" + name;
    // The earlier of two equal names is hidden by the later one, as in lookups.
    if (!IsSafeEntryName(node->name) || run.archive.tree().Find(folder, node->name) != node) continue;
    if (node->is_folder()) {
      const int fd = OpenExtractFolder(folder_fd, name);
      // When a folder cannot be opened, its whole subtree is left out and only the folder itself
      // is listed, with a trailing "/".
      if (fd < 0) {
        run.skipped.push_back(path + "/");
        continue;
      }
      ExtractLevel(run, node, node->first_child, fd, path);
      ::close(fd);
      continue;
    }
    VfsError error = VfsError::kNone;
    const FileBuffer content = ReadNode(run.archive, *node, &error);
    if (!content) {
      // The error is printed now and extraction goes on; if several entries fail, run.status ends
      // with the last one's code.
      run.status = ArchiveFailure(path, error);
      continue;
    }
    // A name this file system cannot hold (too long, or equal to another once
    // converted) is passed over so the rest still comes out.
    if (!WriteExtracted(folder_fd, name, content)) run.skipped.push_back(path);
  }
}

int Extract(const Common& common, const std::string& dest) {
  int status = 0;
  std::unique_ptr<VfsArchive> archive = Open(common, &status);
  if (!archive) return status;
  std::error_code code;
  // Creates DEST and any missing parents. DEST itself is opened without O_NOFOLLOW, unlike the
  // folders inside it.
  fs::create_directories(dest, code);
  const int dest_fd = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (code || dest_fd < 0) return Complain("cannot create folder " + dest, kUsageError);
  Extraction run{*archive, 0, {}};
  ExtractLevel(run, nullptr, archive->root(), dest_fd, "");
  ::close(dest_fd);
  // The skipped paths are reported with status 0 and only afterwards turned into the exit status.
  for (const std::string& path : run.skipped) Complain("cannot write " + path + ", skipped", 0);
  // An archive error outranks kSkippedEntries: damaged data gives the VfsError code even when
  // names were also skipped.
  if (run.status != 0) return run.status;
  return run.skipped.empty() ? 0 : kSkippedEntries;
}

// Decodes and discards every file. Unlike Extract, it applies no name or duplicate filter, so
// hidden entries with a repeated name are checked too.
int Verify(const Common& common) {
  int status = 0;
  std::unique_ptr<VfsArchive> archive = Open(common, &status);
  if (!archive) return status;
  size_t files = 0;
  size_t damaged = 0;
  Walk(archive->root(), "", [&](VfsNode* node, const std::string& path) {
    if (node->is_folder()) return;
    ++files;
    VfsError error = VfsError::kNone;
    if (!ReadNode(*archive, *node, &error)) {
      ++damaged;
      // Prints the per-file message; the status it returns is not used, because the exit status is
      // decided by the count below.
      ArchiveFailure(path, error);
    }
  });
  std::printf("%zu files, %zu damaged\n", files, damaged);
  // Any damage gives the kDamaged code, whatever the individual errors were.
  return damaged == 0 ? 0 : static_cast<int>(VfsError::kDamaged);
}

int WriterFailure(const WriterError& error) {
  return Complain(DescribeWriterError(error),
                  error.code == WriterErrorCode::kNoMemory ? kNoMemory : kUsageError);
}

// level stays -1 and volume_size stays 0 when their options are absent; the CLI accepts only 0-9
// and positive sizes for them.
int Pack(const Common& common, const std::string& source, const std::string& out, bool store, int level,
         uint64_t volume_size, bool follow_links) {
  const std::optional<ArchiveKey> key = ResolveArchiveKey(common.key_hex);
  if (!key) return Complain("the archive key must be 64 hexadecimal digits", kUsageError);
  ArchiveWriter writer;
  WriterError error;
  PackOptions pack_options;
  pack_options.follow_links = follow_links;
  // Entries that PackFolder skips are reported as warnings with status 0, and packing goes on.
  pack_options.skipped = [](const WriterError& skipped) { Complain(DescribeWriterError(skipped), 0); };
  if (!PackFolder(source, &writer, pack_options, &error)) return WriterFailure(error);
  WriterOptions options;
  options.store = store;
  options.level = level;
  // Progress is shown only on a terminal, so redirected standard error gets no carriage-return
  // lines.
  if (::isatty(STDERR_FILENO)) {
    options.progress = [](uint64_t done, uint64_t total) {
      // For example, done=50 and total=200 prints " 25%". A total of 0 shows 100% so there is no
      // division by zero.
      std::fprintf(stderr, "\rpacking: %3u%%", static_cast<unsigned>(total == 0 ? 100 : done * 100 / total));
      if (done == total) std::fputc('\n', stderr);
    };
  }
  std::string image;
  // Short-circuit: the image is written only after Build succeeds, and error holds whichever step
  // failed.
  if (!writer.Build(*key, options, &image, &error) || !WriteArchiveImage(image, out, volume_size, &error)) {
    return WriterFailure(error);
  }
  return 0;
}

// Copies the whole logical archive (a file, a volume set or an appended block) after the program.
int Bundle(const Common& common, const std::string& program, const std::string& out) {
  int status = 0;
  std::unique_ptr<VfsArchive> archive = Open(common, &status);
  if (!archive) return status;
  std::string image;
  VfsError error = VfsError::kNone;
  // The whole logical archive is read into memory as one image.
  if (!ReadArchiveImage(*archive, &image, &error)) return ArchiveFailure(common.archive, error);
  WriterError writer_error;
  if (!WriteBundle(program, image, out, &writer_error)) return WriterFailure(writer_error);
  return 0;
}

// One set of variables serves every subcommand: out is shared by pack and bundle, and inner by ls
// and cat. Each subcommand gets --key through with_key.
int Run(int argc, char** argv) {
  CLI::App app{"Builds, inspects and checks book archives."};
  app.require_subcommand(1);
  Common common;
  std::string source, out, inner, dest, program;
  bool store = false;
  bool follow_links = false;
  int level = -1;
  uint64_t volume_size = 0;
  auto with_key = [&](CLI::App* command) {
    command->add_option("--key", common.key_hex,
                        "archive key as 64 hex digits (default: $LUMIREAD_ARCHIVE_KEY, else built in)");
    return command;
  };
  CLI::App* pack = with_key(app.add_subcommand("pack", "pack a folder into an archive"));
  pack->add_option("SRC_DIR", source)->required();
  pack->add_option("OUT", out, "output file; with --volume-size the first volume, such as book.001")
      ->required();
  pack->add_flag("--store", store, "store every file uncompressed");
  pack->add_flag("--follow-links", follow_links,
                 "follow symbolic links that lead inside SRC_DIR (others are always skipped with a warning)");
  pack->add_option("--level", level, "zlib level 0-9")->check(CLI::Range(0, 9));
  pack->add_option("--volume-size", volume_size, "split into volumes of this many bytes")
      ->check(CLI::PositiveNumber);
  CLI::App* ls =
      with_key(app.add_subcommand("ls", "list files with plain size, stored size and compression (z)"));
  ls->add_option("ARCHIVE", common.archive)->required();
  ls->add_option("PATH", inner);
  CLI::App* cat = with_key(app.add_subcommand("cat", "write one file to standard output"));
  cat->add_option("ARCHIVE", common.archive)->required();
  cat->add_option("PATH", inner)->required();
  CLI::App* extract =
      with_key(app.add_subcommand("extract",
                                  "extract every file into a folder; names that cannot be written are "
                                  "skipped, listed at the end, and give exit status 3"));
  extract->add_option("ARCHIVE", common.archive)->required();
  extract->add_option("DEST", dest)->required();
  CLI::App* verify = with_key(app.add_subcommand("verify", "decode every file and name the damaged ones"));
  verify->add_option("ARCHIVE", common.archive)->required();
  CLI::App* bundle = with_key(app.add_subcommand("bundle", "append an archive to a program file"));
  bundle->add_option("PROGRAM", program)->required();
  bundle->add_option("ARCHIVE", common.archive)->required();
  bundle->add_option("OUT", out)->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the parse error. A help request returns 0; any other parse error
    // becomes kUsageError.
    return app.exit(e) == 0 ? 0 : kUsageError;
  }
  if (*pack) return Pack(common, source, out, store, level, volume_size, follow_links);
  if (*ls) return List(common, inner);
  if (*cat) return Cat(common, inner);
  if (*extract) return Extract(common, dest);
  if (*verify) return Verify(common);
  // require_subcommand(1) allows exactly one subcommand, so reaching this point means "bundle" was
  // given.
  return Bundle(common, program, out);
}

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  // A bad_alloc from anywhere under Run becomes kNoMemory. Other exceptions are not caught here.
  try {
    return lumiread::Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("lumiread-vfs: out of memory\n", stderr);
    return lumiread::kNoMemory;
  }
}
