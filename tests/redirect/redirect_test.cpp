#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lumiread-vfs/archive_writer.h"
#include "redirect/file_hooks.h"
#include "redirect/hookit.h"
#include "redirect/placeholders.h"
#include "redirect/run_file_lookup.h"
#include "redirect/run_file_reader.h"
#include "test_modules.h"
#include "text/text_codec.h"
#include "vfs/archive.h"

namespace lumiread {
namespace {

using testing::kLateModule;
using testing::kLazyModule;
using testing::kNowModule;
using testing::ModuleInfo;
using testing::TestModule;

FileBuffer Buffer(const std::string& text) {
  FileBuffer buffer = FileBuffer::Allocate(text.size());
  std::memcpy(buffer.data(), text.data(), text.size());
  return buffer;
}

std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A private run folder, both test modules loaded, and the file hooks installed in them.
class RedirectTest : public ::testing::TestWithParam<ModuleInfo> {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "lumiread-redirect-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    run_ = templ + "/";
    InstallFileHooks({kLazyModule.name, kNowModule.name});
  }
  void TearDown() override {
    RemoveFileHooks();
    ResetRedirects();
    std::filesystem::remove_all(run_);
  }

  TestModule& module() { return GetParam() == kLazyModule ? lazy_ : now_; }
  int Open(const std::string& path) { return module().open(path.c_str(), O_RDONLY | O_CLOEXEC); }

  std::string Expose(const std::string& name, const std::string& content) {
    EXPECT_TRUE(ExposeBuffer(run_ + name, Buffer(content)));
    return run_ + name;
  }

  std::string run_;
  TestModule lazy_{kLazyModule};
  TestModule now_{kNowModule};
};

INSTANTIATE_TEST_SUITE_P(Modules, RedirectTest, ::testing::Values(kLazyModule, kNowModule),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(RedirectTest, ServesContentWithAPositionPerDescriptor) {
  const std::string content = Pattern(10000);
  const std::string path = Expose("page.htm", content);
  EXPECT_EQ(FileText(path).size(), 32u);
  EXPECT_EQ(FileText(path).substr(0, 3), "<x ");

  int a = Open(path), b = Open(path);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  char part[100];
  ASSERT_EQ(module().read(a, part, 100), 100);
  EXPECT_EQ(std::string(part, 100), content.substr(0, 100));
  EXPECT_EQ(module().ReadRest(b), content);
  EXPECT_EQ(module().ReadRest(a), content.substr(100));
  EXPECT_EQ(module().size(a), 10000);
  EXPECT_EQ(module().size_old(b), 10000);
  // The address-taken route goes through its own slot.
  ASSERT_EQ(module().lseek(a, 0, SEEK_SET), 0);
  ASSERT_EQ(module().read_function()(a, part, 10), 10);
  EXPECT_EQ(std::string(part, 10), content.substr(0, 10));
  EXPECT_EQ(module().close(a), 0);
  EXPECT_EQ(module().close(b), 0);

  // The program itself is not a target: its own calls see the placeholder's bytes.
  int own = ::open(path.c_str(), O_RDONLY);
  char token[64];
  EXPECT_EQ(::read(own, token, sizeof(token)), 32);
  ::close(own);

  // openat is redirected the same way.
  int folder = ::open(run_.c_str(), O_RDONLY | O_DIRECTORY);
  int c = module().openat(folder, "page.htm");
  EXPECT_EQ(module().ReadRest(c), content);
  module().close(c);
  ::close(folder);
}

TEST_P(RedirectTest, SeeksAndReadsAtTheEnd) {
  const std::string content = Pattern(4096);
  int fd = Open(Expose("movie.swf", content));
  char buffer[200];
  EXPECT_EQ(module().lseek(fd, 4090, SEEK_SET), 4090);
  ASSERT_EQ(module().read(fd, buffer, 100), 6);
  EXPECT_EQ(std::string(buffer, 6), content.substr(4090));
  EXPECT_EQ(module().read(fd, buffer, 100), 0);

  struct Case {
    off_t offset;
    int whence;
    off_t returned;  // -1: EINVAL
    off_t position;  // afterwards
  };
  const Case cases[] = {
      {-10, SEEK_END, 4086, 4086},    {5, SEEK_CUR, 4091, 4091}, {10, SEEK_END, 4106, 4096},
      {-5000, SEEK_END, -1, 4096},    {100, SEEK_SET, 100, 100}, {-101, SEEK_CUR, -1, 100},
      {LLONG_MAX, SEEK_END, -1, 100}, {0, 99, -1, 100},          {1 << 20, SEEK_SET, 1 << 20, 4096},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(module().lseek(fd, c.offset, c.whence), c.returned) << c.offset << " " << c.whence;
    if (c.returned < 0) {
      EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(module().lseek(fd, 0, SEEK_CUR), c.position) << c.offset << " " << c.whence;
  }
  EXPECT_EQ(module().read(fd, buffer, 100), 0);
  module().close(fd);
}

TEST_P(RedirectTest, OtherFilesReadTheirOwnBytes) {
  const std::string token_path = Expose("a.txt", "content");
  const std::string token = FileText(token_path);
  // A file holding less than a whole token is never redirected.
  WriteText(run_ + "short.txt", token.substr(0, 31));
  int fd = Open(run_ + "short.txt");
  EXPECT_EQ(module().ReadRest(fd), token.substr(0, 31));
  EXPECT_EQ(module().size(fd), 31);
  module().close(fd);
  // A withdrawn placeholder is only its token.
  WriteText(run_ + "copy.txt", token);
  ASSERT_TRUE(WithdrawFile(token_path));
  EXPECT_FALSE(std::filesystem::exists(token_path));
  fd = Open(run_ + "copy.txt");
  EXPECT_EQ(module().ReadRest(fd), token);
  module().close(fd);
}

TEST_P(RedirectTest, RefusesFlashPlayerConfiguration) {
  const std::string paths[] = {
      "/home/u/.macromedia/Flash_Player/#SharedObjects/x/settings.sol",
      "/home/u/.adobe/Flash_Player/AssetCache/a",
      run_ + "mms.cfg",
      run_ + "FlashPlayerTrust",
      run_ + "telemetry.cfg",
  };
  for (const std::string& path : paths) {
    WriteText(run_ + "mms.cfg", "x");
    errno = 0;
    EXPECT_EQ(Open(path), -1) << path;
    EXPECT_EQ(errno, EACCES) << path;
  }
  // The fragments are compared with their case.
  WriteText(run_ + "MMS.CFG", "x");
  int fd = Open(run_ + "MMS.CFG");
  EXPECT_GE(fd, 0);
  module().close(fd);
  RunFileReader reader;
  EXPECT_FALSE(reader.Open(run_ + "mms.cfg"));
}

// A descriptor closed behind the interceptors' back (here: by the program, which is
// not patched) and handed out again must not keep its old state.
TEST_P(RedirectTest, ReusedDescriptorNumbersStartAfresh) {
  const std::string content = Pattern(500);
  const std::string placeholder = Expose("p.bin", content);
  WriteText(run_ + "plain.txt", "plain bytes");

  int fd = Open(placeholder);
  char byte;
  ASSERT_EQ(module().read(fd, &byte, 1), 1);
  ::close(fd);
  int reused = ::open((run_ + "plain.txt").c_str(), O_RDONLY);
  ASSERT_EQ(reused, fd);
  EXPECT_EQ(module().ReadRest(reused), "plain bytes");
  ::close(reused);

  // And the other way round: a known plain file's number reused for a placeholder.
  reused = ::open(placeholder.c_str(), O_RDONLY);
  ASSERT_EQ(reused, fd);
  EXPECT_EQ(module().size(reused), 500);
  EXPECT_EQ(module().ReadRest(reused), content);
  module().close(reused);
}

// A page change withdraws every file while a slow stream or a late request still reads
// one: it goes on reading the content it opened, from where it was, never the token.
TEST_P(RedirectTest, WithdrawnContentStaysReadableWhileOpen) {
  const std::string content = Pattern(300);
  const std::string path = Expose("w.txt", content);
  int fd = Open(path);
  char part[100];
  ASSERT_EQ(module().read(fd, part, 100), 100);
  RunFileReader reader;
  ASSERT_TRUE(reader.Open(path));
  WithdrawAll();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(module().size(fd), 300);
  EXPECT_EQ(module().ReadRest(fd), content.substr(100));
  EXPECT_EQ(module().lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(module().ReadRest(fd), content);
  module().close(fd);
  char buffer[400];
  EXPECT_EQ(reader.Read(buffer, sizeof buffer), 300);
  EXPECT_EQ(std::string(buffer, 300), content);

  const std::string again = Expose("w2.txt", content);
  fd = Open(again);
  ASSERT_TRUE(WithdrawFile(again));
  EXPECT_FALSE(WithdrawFile(again));
  EXPECT_EQ(module().ReadRest(fd), content);
  module().close(fd);
}

TEST_P(RedirectTest, ExposingAPathAgainReplacesItsRecord) {
  const std::string path = Expose("again.htm", "first");
  const std::string first_token = FileText(path);
  WriteText(run_ + "old-token.txt", first_token);
  Expose("again.htm", "second");
  int fd = Open(path);
  EXPECT_EQ(module().ReadRest(fd), "second");
  module().close(fd);
  // The first record is gone with its token: a file holding that token is plain.
  fd = Open(run_ + "old-token.txt");
  EXPECT_EQ(module().ReadRest(fd), first_token);
  module().close(fd);
  EXPECT_TRUE(WithdrawFile(path));
  EXPECT_FALSE(WithdrawFile(path));
}

TEST_P(RedirectTest, DirectDescriptorsAreProbedThroughAPlainOne) {
  const std::string content = Pattern(8192);
  const std::string path = Expose("direct.bin", content);
  int fd = module().open(path.c_str(), O_RDONLY | O_DIRECT);
  if (fd < 0 && errno == EINVAL) GTEST_SKIP() << "the temporary folder's file system has no O_DIRECT";
  ASSERT_GE(fd, 0);
  EXPECT_EQ(module().ReadRest(fd), content);
  module().close(fd);
}

TEST(RedirectPlaceholders, NeverFollowALinkAtThePlaceholderPath) {
  std::string templ = ::testing::TempDir() + "lumiread-redirect-XXXXXX";
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const std::string victim = templ + "/victim", link = templ + "/page.htm";
  WriteText(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  EXPECT_TRUE(ExposeBuffer(link, Buffer("content")));
  EXPECT_EQ(FileText(victim), "keep me");
  struct stat status {};
  ASSERT_EQ(::lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, 32);
  ResetRedirects();
  std::filesystem::remove_all(templ);
}

TEST(RedirectLateModule, IsPatchedWhenHooksAreAppliedAgain) {
  std::string templ = ::testing::TempDir() + "lumiread-redirect-XXXXXX";
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  InstallFileHooks({kLateModule.name});
  const std::string path = templ + "/late.txt";
  ASSERT_TRUE(ExposeBuffer(path, Buffer("late content")));
  {
    TestModule late(kLateModule);
    int fd = late.open(path.c_str(), O_RDONLY);
    EXPECT_EQ(late.ReadRest(fd).size(), 32u);
    late.close(fd);
    EXPECT_TRUE(ApplyAllHooks());
    fd = late.open(path.c_str(), O_RDONLY);
    EXPECT_EQ(late.ReadRest(fd), "late content");
    late.close(fd);
    RemoveFileHooks();
  }
  ResetRedirects();
  std::filesystem::remove_all(templ);
}

TEST(RedirectReader, ServesPlaceholdersAndPlainFiles) {
  std::string templ = ::testing::TempDir() + "lumiread-redirect-XXXXXX";
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const std::string content = Pattern(1000);
  ASSERT_TRUE(ExposeBuffer(templ + "/a.htm", Buffer(content)));
  WriteText(templ + "/b.css", "body{}");

  RunFileReader reader;
  ASSERT_TRUE(reader.Open(templ + "/a.htm"));
  EXPECT_EQ(reader.Size(), 1000u);
  EXPECT_EQ(reader.Seek(-4, SEEK_END), 996);
  char buffer[16];
  ASSERT_EQ(reader.Read(buffer, sizeof(buffer)), 4);
  EXPECT_EQ(std::string(buffer, 4), content.substr(996));
  RunFileReader moved = std::move(reader);
  EXPECT_FALSE(reader.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(moved.Read(buffer, sizeof(buffer)), 0);

  ASSERT_TRUE(moved.Open(templ + "/b.css"));
  EXPECT_EQ(moved.Size(), 6u);
  ASSERT_EQ(moved.Read(buffer, sizeof(buffer)), 6);
  EXPECT_EQ(std::string(buffer, 6), "body{}");
  EXPECT_FALSE(moved.Open(templ + "/missing"));
  EXPECT_EQ(errno, ENOENT);
  ResetRedirects();
  std::filesystem::remove_all(templ);
}

// Bytes in large blocks the allocator has mapped (a decoded big file is one of them).
size_t MappedBytes() { return ::mallinfo2().hblkhd; }

// The address sanitizer has an allocator of its own, which the C library's figures do not
// see and which ends the process when it runs out of address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = false;
#else
constexpr bool kOwnAllocator = true;
#endif

// The process's address space now, from its status file.
rlim_t AddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

class RedirectFolderTest : public RedirectTest {
 protected:
  static constexpr size_t kBigSize = 64u << 20;

  // The writer's archive, written as run_ + name and mounted; null when it cannot be.
  std::unique_ptr<VfsArchive> MountWritten(const ArchiveWriter& writer, const std::string& name) {
    std::string image;
    if (!writer.Build(*ArchiveKey::BuiltIn(), WriterOptions{}, &image)) return nullptr;
    WriteText(run_ + name, image);
    return MountArchive(run_ + name, 0, *ArchiveKey::BuiltIn());
  }

  std::unique_ptr<VfsArchive> Mount() {
    ArchiveWriter writer;
    writer.OpenFolder(u"book");
    writer.OpenFolder(u"data");
    writer.OpenFolder(u"page1");
    writer.AddFile(u"data.htm", "<html>page</html>");
    writer.AddFile(u"pic.png", Pattern(70000));
    EntryShape damaged;
    damaged.damage = true;
    writer.AddFile(u"broken.mp3", "damaged entry", damaged);
    writer.AddFile(u"big.bin", std::string(kBigSize, 'z'));
    writer.OpenFolder(u"sub");
    writer.AddFile(u"inner.txt", "in a subfolder");
    writer.CloseFolder();
    writer.CloseFolder();
    writer.CloseFolder();
    writer.CloseFolder();
    std::string image;
    WriterError error;
    EXPECT_TRUE(writer.Build(*ArchiveKey::BuiltIn(), WriterOptions{}, &image, &error))
        << DescribeWriterError(error);
    WriteText(run_ + "book.vfs", image);
    auto archive = MountArchive(run_ + "book.vfs", 0, *ArchiveKey::BuiltIn());
    EXPECT_NE(archive, nullptr);
    return archive;
  }
};

INSTANTIATE_TEST_SUITE_P(Modules, RedirectFolderTest, ::testing::Values(kLazyModule),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(RedirectFolderTest, ExposesAFolderWithContent) {
  auto archive = Mount();
  ASSERT_NE(archive, nullptr);
  const std::string target = run_ + "page";
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  EXPECT_EQ(ExposeFolder(*archive, "/book/data/page1/", target, ExposeMode::kContent), 5u);
  int fd = Open(target + "/data.htm");
  EXPECT_EQ(module().ReadRest(fd), "<html>page</html>");
  module().close(fd);
  fd = Open(target + "/pic.png");
  EXPECT_EQ(module().ReadRest(fd), Pattern(70000));
  module().close(fd);
  fd = Open(target + "/sub/inner.txt");
  EXPECT_EQ(module().ReadRest(fd), "in a subfolder");
  module().close(fd);
  // An entry that does not decode has its placeholder, and opening it fails cleanly.
  EXPECT_TRUE(std::filesystem::exists(target + "/broken.mp3"));
  errno = 0;
  EXPECT_EQ(Open(target + "/broken.mp3"), -1);
  EXPECT_EQ(errno, EIO);
  RunFileReader reader;
  RedirectError error = RedirectError::kNone;
  EXPECT_FALSE(reader.Open(target + "/broken.mp3", &error));
  EXPECT_EQ(error, RedirectError::kDamaged);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(ExposeFolder(*archive, "/book/missing", target, ExposeMode::kContent), 0u);
  EXPECT_EQ(ExposeFolder(*archive, "/book/data/page1/data.htm", target, ExposeMode::kContent), 0u);

  // Exposing again replaces each file's record and placeholder.
  const std::string before = FileText(target + "/data.htm");
  EXPECT_EQ(ExposeFolder(*archive, "book\\DATA\\page1", target + "/", ExposeMode::kContent), 5u);
  EXPECT_NE(FileText(target + "/data.htm"), before);
}

// Nothing is decoded until it is opened, and a decoded file lives as long as its record
// or the last descriptor on it, whichever is later.
TEST_P(RedirectFolderTest, DecodesAFileWhenFirstOpenedAndFreesItWhenNothingUsesIt) {
  if (!kOwnAllocator) GTEST_SKIP() << "memory figures of the sanitizer's allocator";
  auto archive = Mount();
  ASSERT_NE(archive, nullptr);
  VfsNode* big = FindNode(*archive, nullptr, "/book/data/page1/big.bin");
  ASSERT_NE(big, nullptr);
  const size_t before = MappedBytes();
  ASSERT_EQ(ExposeFolder(*archive, "/book/data/page1", run_, ExposeMode::kContent), 5u);
  EXPECT_EQ(big->state, VerifyState::kUnverified);
  EXPECT_LT(MappedBytes(), before + kBigSize / 2);

  int fd = Open(run_ + "big.bin");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(big->state, VerifyState::kVerified);
  EXPECT_GE(MappedBytes(), before + kBigSize);
  EXPECT_EQ(module().size(fd), static_cast<long>(kBigSize));
  RunFileReader reader;
  ASSERT_TRUE(reader.Open(run_ + "big.bin"));
  module().close(fd);
  reader.Close();
  // Still exposed: a later open finds it decoded.
  EXPECT_GE(MappedBytes(), before + kBigSize);
  fd = Open(run_ + "big.bin");
  char byte = 0;
  EXPECT_EQ(module().read(fd, &byte, 1), 1);
  EXPECT_EQ(byte, 'z');
  WithdrawAll();
  EXPECT_GE(MappedBytes(), before + kBigSize);
  module().close(fd);
  EXPECT_LT(MappedBytes(), before + kBigSize / 2);
}

// A page in a folder of its own: its tables go to the remover whole, and what it decoded is
// freed once the remover has let them go and the last descriptor is closed.
TEST_P(RedirectFolderTest, AWithdrawnExposureFolderFreesWhatItDecoded) {
  if (!kOwnAllocator) GTEST_SKIP() << "memory figures of the sanitizer's allocator";
  auto archive = Mount();
  ASSERT_NE(archive, nullptr);
  const size_t before = MappedBytes();
  const std::string folder = MakeExposureFolder(run_);
  ASSERT_EQ(ExposeFolder(*archive, "/book/data/page1", folder, ExposeMode::kContent), 5u);
  int fd = Open(folder + "big.bin");
  ASSERT_GE(fd, 0);
  EXPECT_GE(MappedBytes(), before + kBigSize);
  WithdrawAll();
  AwaitRemovals();
  char byte = 0;
  EXPECT_EQ(module().read(fd, &byte, 1), 1);
  EXPECT_EQ(byte, 'z');
  EXPECT_GE(MappedBytes(), before + kBigSize);
  module().close(fd);
  EXPECT_LT(MappedBytes(), before + kBigSize / 2);
}

// Out of memory at open is its own error, never "damaged"; the entry stays usable.
TEST_P(RedirectFolderTest, ADecodeWithoutMemoryFailsTheOpenAsOutOfMemory) {
  if (!kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator ends the process when out of memory";
  auto archive = Mount();
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(ExposeFolder(*archive, "/book/data/page1", run_, ExposeMode::kContent), 5u);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
  // Room for what is mapped now and a little more, not for the big file.
  const rlimit limit{AddressSpace() + kBigSize / 4, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
  RunFileReader reader;
  RedirectError error = RedirectError::kNone;
  const bool opened = reader.Open(run_ + "big.bin", &error);
  const int reader_errno = errno;
  errno = 0;
  const int opened_fd = Open(run_ + "big.bin");
  const int open_errno = errno;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
  EXPECT_FALSE(opened);
  EXPECT_EQ(error, RedirectError::kNoMemory);
  EXPECT_EQ(reader_errno, ENOMEM);
  EXPECT_EQ(opened_fd, -1);
  EXPECT_EQ(open_errno, ENOMEM);
  int fd = Open(run_ + "big.bin");
  EXPECT_EQ(module().size(fd), static_cast<long>(kBigSize));
  module().close(fd);
}

// Readers of one page's files go on while other folders are exposed and withdrawn.
TEST_P(RedirectFolderTest, ExposureDuringConcurrentReads) {
  auto archive = Mount();
  ASSERT_NE(archive, nullptr);
  const std::string content = Pattern(50000);
  const std::string path = Expose("steady.bin", content);
  const std::string other = run_ + "other/";
  ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  auto read_loop = [&] {
    while (!done) {
      int fd = Open(path);
      if (module().ReadRest(fd) != content) ++wrong;
      module().close(fd);
      RunFileReader reader;
      std::string got(content.size(), '\0');
      if (!reader.Open(path) || reader.Read(got.data(), got.size()) != static_cast<ssize_t>(got.size()) ||
          got != content)
        ++wrong;
    }
  };
  std::thread a(read_loop), b(read_loop);
  for (int round = 0; round < 30; ++round) {
    const PlaceholderWriting writing =
        round % 2 == 0 ? PlaceholderWriting::kBeforeReturn : PlaceholderWriting::kInBackground;
    EXPECT_EQ(ExposeFolder(*archive, "/book/data/page1", other, ExposeMode::kContent, writing), 5u);
    int fd = Open(other + "data.htm");
    EXPECT_EQ(module().ReadRest(fd), "<html>page</html>");
    for (const char* name : {"data.htm", "pic.png", "broken.mp3", "big.bin"})
      EXPECT_TRUE(WithdrawFile(other + name));
    EXPECT_EQ(module().ReadRest(fd), "");
    module().close(fd);
  }
  done = true;
  a.join();
  b.join();
  EXPECT_EQ(wrong, 0);
}

// Files written in the background: the reader and the interceptors serve every record
// at once, the folder holds every file after AwaitPlaceholders, and a withdrawal leaves
// none, not even of files still queued.
TEST_P(RedirectFolderTest, WritesPlaceholdersInTheBackground) {
  auto archive = Mount();
  ASSERT_NE(archive, nullptr);
  const std::string many = run_ + "many/";
  ASSERT_EQ(::mkdir(many.c_str(), 0700), 0);
  ArchiveWriter writer;
  writer.OpenFolder(u"many");
  for (int i = 0; i < 2000; ++i) writer.AddFile(u"f" + Utf8ToUtf16(std::to_string(i)), std::to_string(i));
  writer.CloseFolder();
  auto folder = MountWritten(writer, "many.vfs");
  ASSERT_NE(folder, nullptr);
  auto count_files = [&] {
    return std::distance(std::filesystem::directory_iterator(many), std::filesystem::directory_iterator());
  };

  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ExposeFolder(*folder, "many", many, ExposeMode::kContent, PlaceholderWriting::kInBackground),
              2000u);
    // The names are listed from the records at once, files written or not; other folders' are not.
    EXPECT_EQ(ExposedNames(many).size(), 2000u);
    EXPECT_TRUE(ExposedNames(run_).empty());
    for (int i : {1999, 0, 1000}) {
      const std::string path = many + "f" + std::to_string(i);
      EXPECT_TRUE(IsExposed(path));
      RunFileReader reader;
      ASSERT_TRUE(reader.Open(path));
      EXPECT_EQ(reader.Size(), std::to_string(i).size());
      int fd = Open(path);
      EXPECT_EQ(module().ReadRest(fd), std::to_string(i)) << i;
      module().close(fd);
    }
    if (round == 0) {
      AwaitPlaceholders();
      EXPECT_EQ(count_files(), 2000);
      const std::string token = FileText(many + "f7");
      EXPECT_EQ(token.size(), 32u);
      // Exposing the written paths again replaces their files before it returns.
      ASSERT_EQ(ExposeFolder(*folder, "many", many, ExposeMode::kContent, PlaceholderWriting::kInBackground),
                2000u);
      EXPECT_FALSE(AwaitPlaceholders());
      EXPECT_NE(FileText(many + "f7"), token);
      EXPECT_EQ(FileText(many + "f7").size(), 32u);
    }
    WithdrawAll();
    EXPECT_FALSE(AwaitPlaceholders());
    EXPECT_EQ(count_files(), 0);
    EXPECT_FALSE(IsExposed(many + "f7"));
  }
}

// A page's folder of its own: made fresh with mode 0700, withdrawn whole at once (renamed away),
// emptied and removed in the background while the same page is exposed again in a new folder.
TEST_P(RedirectFolderTest, ExposureFoldersAreWithdrawnWholeInTheBackground) {
  auto archive = Mount();
  ASSERT_NE(archive, nullptr);
  const mode_t umask_before = ::umask(0277);
  const std::string first = MakeExposureFolder(run_);
  ::umask(umask_before);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first.starts_with(run_));
  struct stat status {};
  ASSERT_EQ(::lstat(first.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(MakeExposureFolder(run_ + "missing/"), "");

  ASSERT_EQ(ExposeFolder(*archive, "/book/data/page1", first, ExposeMode::kContent,
                         PlaceholderWriting::kInBackground),
            5u);
  ASSERT_TRUE(ExposeBuffer(first + "page.htm", Buffer("first page")));
  AwaitPlaceholders();
  int fd = Open(first + "pic.png");
  ASSERT_GE(fd, 0);
  const std::string kept = Expose("kept.txt", "outside any page folder");

  WithdrawAll();
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_FALSE(RunFileReader().Open(first + "pic.png"));
  // The same page at once, in a folder of its own.
  const std::string second = MakeExposureFolder(run_);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  ASSERT_EQ(ExposeFolder(*archive, "/book/data/page1", second, ExposeMode::kContent,
                         PlaceholderWriting::kInBackground),
            5u);
  ASSERT_TRUE(ExposeBuffer(second + "page.htm", Buffer("second page")));
  int again = Open(second + "pic.png");
  EXPECT_EQ(module().ReadRest(again), Pattern(70000));
  module().close(again);
  RunFileReader reader;
  ASSERT_TRUE(reader.Open(second + "page.htm"));
  std::string page(16, '\0');
  page.resize(static_cast<size_t>(std::max<ssize_t>(reader.Read(page.data(), page.size()), 0)));
  EXPECT_EQ(page, "second page");
  // A descriptor opened before the withdrawal keeps its content.
  EXPECT_EQ(module().ReadRest(fd), Pattern(70000));
  module().close(fd);

  AwaitRemovals();
  AwaitPlaceholders();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(run_)) left.push_back(entry.path().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{run_ + "book.vfs", second.substr(0, second.size() - 1)}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(second), std::filesystem::directory_iterator()),
            6);
}

// Files in subfolders of a page folder, at any depth, are records like the folder's own: served
// at once by the reader (any letter case, '\\' or '/'), decoded when opened, written in the
// background with their folders made, and withdrawn with them.
TEST_P(RedirectFolderTest, SubfoldersAreExposedLikeTheFolderItself) {
  ArchiveWriter writer;
  writer.OpenFolder(u"page");
  writer.AddFile(u"data.htm", "<img src=\"images/a.png\">");
  writer.OpenFolder(u"images");
  writer.AddFile(u"a.png", "picture a");
  EntryShape damaged;
  damaged.damage = true;
  writer.AddFile(u"broken.png", "damaged entry", damaged);
  writer.OpenFolder(u"_static");
  writer.OpenFolder(u"\u0440\u0438\u0441");  // Cyrillic
  writer.AddFile(u"deep.css", "body {}");
  writer.CloseFolder();
  writer.CloseFolder();
  writer.CloseFolder();
  writer.OpenFolder(u"empty");
  writer.CloseFolder();
  writer.CloseFolder();
  auto archive = MountWritten(writer, "sub.vfs");
  ASSERT_NE(archive, nullptr);
  VfsNode* deep =
      FindNode(*archive, nullptr, Utf16ToUtf8(u"/page/images/_static/\u0440\u0438\u0441/deep.css"));
  ASSERT_NE(deep, nullptr);

  const std::string folder = MakeExposureFolder(run_);
  ASSERT_EQ(ExposeFolder(*archive, "page", folder, ExposeMode::kContent, PlaceholderWriting::kInBackground),
            4u);
  // The template rules list the folder's own files only.
  EXPECT_EQ(ExposedNames(folder), std::vector<std::string>{"data.htm"});
  EXPECT_EQ(deep->state, VerifyState::kUnverified);
  for (const char* reference :
       {"images/a.png", "IMAGES\\A.PNG", "images/_static/\u0420\u0418\u0421/Deep.css"}) {
    std::string path;
    ASSERT_EQ(FindRunFile(folder, Utf16ToUtf8(Utf8ToUtf16(reference)), &path), RunFileLookup::kFound)
        << reference;
    RunFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reference;
    std::string content(32, '\0');
    content.resize(static_cast<size_t>(std::max<ssize_t>(reader.Read(content.data(), content.size()), 0)));
    EXPECT_EQ(content, std::string(reference).ends_with("css") ? "body {}" : "picture a") << reference;
  }
  EXPECT_EQ(deep->state, VerifyState::kVerified);
  int fd = Open(folder + "images/broken.png");
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(errno, EIO);
  AwaitPlaceholders();
  struct stat status {};
  ASSERT_EQ(::lstat((folder + "images/_static").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(FileText(folder + "images/a.png").size(), 32u);
  EXPECT_FALSE(std::filesystem::exists(folder + "empty"));
  fd = Open(folder + Utf16ToUtf8(u"images/_static/\u0440\u0438\u0441/deep.css"));
  EXPECT_EQ(module().ReadRest(fd), "body {}");
  module().close(fd);
  WithdrawAll();
  AwaitRemovals();
  EXPECT_FALSE(std::filesystem::exists(folder));

  // In a folder not made for the page, each file goes on its own, and its subfolders with it.
  const std::string loose = run_ + "loose/";
  ASSERT_EQ(::mkdir(loose.c_str(), 0700), 0);
  ASSERT_EQ(ExposeFolder(*archive, "page", loose, ExposeMode::kContent), 4u);
  EXPECT_TRUE(std::filesystem::exists(loose + "images/a.png"));
  WithdrawAll();
  EXPECT_TRUE(std::filesystem::is_empty(loose));
  // A link planted where a subfolder goes is never followed.
  ASSERT_EQ(::mkdir((run_ + "elsewhere").c_str(), 0700), 0);
  WriteText(run_ + "elsewhere/a.png", "not ours");
  ASSERT_EQ(::symlink((run_ + "elsewhere").c_str(), (loose + "images").c_str()), 0);
  ASSERT_EQ(ExposeFolder(*archive, "page", loose, ExposeMode::kContent), 4u);
  EXPECT_EQ(FileText(run_ + "elsewhere/a.png"), "not ours");
  EXPECT_TRUE(std::filesystem::exists(loose + "data.htm"));
  WithdrawAll();
  EXPECT_EQ(FileText(run_ + "elsewhere/a.png"), "not ours");
  EXPECT_FALSE(std::filesystem::exists(run_ + "elsewhere/broken.png"));
}

// Ending the redirection (as the player does before it deletes the run folder) with a folder of
// many files still being removed: nothing of it is left when it returns.
TEST_P(RedirectFolderTest, RemovingTheHooksWaitsForPendingRemovals) {
  ArchiveWriter writer;
  writer.OpenFolder(u"many");
  for (int i = 0; i < 5000; ++i) writer.AddFile(u"f" + Utf8ToUtf16(std::to_string(i)), std::to_string(i));
  writer.CloseFolder();
  auto archive = MountWritten(writer, "many.vfs");
  ASSERT_NE(archive, nullptr);
  for (int page = 0; page < 3; ++page) {
    const std::string folder = MakeExposureFolder(run_);
    ASSERT_EQ(ExposeFolder(*archive, "many", folder, ExposeMode::kEmpty, PlaceholderWriting::kInBackground),
              5000u);
    AwaitPlaceholders();
    WithdrawAll();
  }
  RemoveFileHooks();
  EXPECT_FALSE(AwaitRemovals());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(run_))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"many.vfs"});
}

TEST_P(RedirectFolderTest, EmptyModeGivesOneZeroByteForEveryEntry) {
  auto archive = Mount();
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(ExposeFolder(*archive, "/book/data/page1", run_, ExposeMode::kEmpty), 5u);
  for (const char* name : {"data.htm", "pic.png", "broken.mp3", "big.bin", "sub"}) {
    int fd = Open(run_ + name);
    EXPECT_EQ(module().ReadRest(fd), std::string(1, '\0')) << name;
    module().close(fd);
  }
}

}  // namespace
}  // namespace lumiread
