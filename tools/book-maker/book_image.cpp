/*
 * Builds and serves the in-memory tree of a book. ReadSourceBook first walks the source folder
 * with WalkSource, creating folder nodes at once and collecting files; it then converts and
 * inserts each file, so progress knows the total. ReadPackedBook fills the same tree from an
 * opened archive through ReadArchiveLevel. PackBookImage hands the tree to an ArchiveWriter
 * through AddTree. Children are keyed by lower-cased UTF-16 name, which lets Find and Child ignore
 * letter case.
 */
#include "book-maker/book_image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "book-maker/source_conversion.h"
#include "folders/whole_file.h"
#include "lumiread-vfs/archive_writer.h"
#include "text/case_fold.h"
#include "text/text_codec.h"
#include "vfs/archive.h"
#include "vfs/archive_format.h"

namespace lumiread {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxDepth = vfs_format::kMaxDepth;

// A file found by the walk. The folder pointer stays valid because nodes live in std::map
// children, whose elements do not move when siblings are added.
struct SourceFile {
  fs::path path;
  std::string relative;
  BookNode* folder;
};

// Walks one source folder: folders into the image at once, files into files (converted later).
void WalkSource(const fs::path& folder, const std::string& relative, int depth, BookNode* node,
                const fs::path& leave_out, std::vector<SourceFile>* files, std::vector<Finding>* findings) {
  auto problem = [&](FindingLevel level, const std::string& path, const std::string& detail) {
    findings->push_back({level, FindingKind::kSource, path, detail});
  };
  // Depth grows by one per nested folder; past the archive format's limit the folder is reported
  // and not read.
  if (depth > kMaxDepth) return problem(FindingLevel::kError, relative, "folders nested too deeply");
  std::error_code code;
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) entries.push_back(entry);
  if (code) return problem(FindingLevel::kError, relative, "cannot read the folder: " + code.message());
  // Sorting fixes the walk order on every system. That order decides which of two colliding names
  // is kept and which is reported.
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    const std::string spelled = entry.path().filename().string();
    const std::string path = relative.empty() ? spelled : relative + "/" + spelled;
    // symlink_status: a link is reported, never followed out of the source.
    const fs::file_status status = entry.symlink_status(code);
    if (fs::is_symlink(status)) {
      problem(FindingLevel::kWarning, path, "a symbolic link: skipped");
      continue;
    }
    if (!fs::is_directory(status) && !fs::is_regular_file(status)) {
      problem(FindingLevel::kWarning, path, "not a regular file: skipped");
      continue;
    }
    if (!IsUtf8(spelled)) {
      problem(FindingLevel::kError, path, "the name is not UTF-8");
      continue;
    }
    if (fs::is_directory(status)) {
      BookNode child{
          .name = LowerCase(Utf8ToUtf16(spelled)), .spelled = spelled, .origin = path, .folder = true};
      // The key is the lower-cased name, so "Pics" and "pics" collide. The first in sorted order
      // stays; the later one is reported and its contents are not walked.
      auto [it, added] = node->children.emplace(child.name, std::move(child));
      if (!added) {
        problem(FindingLevel::kError, path, "the same name as " + it->second.origin + " once lower-cased");
        continue;
      }
      WalkSource(entry.path(), path, depth + 1, &it->second, leave_out, files, findings);
    } else if (leave_out.empty() || fs::weakly_canonical(entry.path(), code) != leave_out) {
      files->push_back({entry.path(), path, node});
    }
  }
}

// Children are visited in map order, that is by lower-cased name, with a writer folder opened and
// closed around each subtree; file contents are moved out of the image.
void AddTree(BookNode& folder, ArchiveWriter* writer) {
  for (auto& [name, node] : folder.children) {
    if (node.folder) {
      writer->OpenFolder(name);
      AddTree(node, writer);
      writer->CloseFolder();
    } else {
      writer->AddFile(name, std::move(node.content));
    }
  }
}

// Files whose contents check reads from a packed book.
bool IsTextFile(std::string_view name) {
  return NameEndsWith(name, ".txt") || NameEndsWith(name, ".htm") || NameEndsWith(name, ".html") ||
         NameEndsWith(name, ".inc");
}

// Fills folder from a sibling chain, recursing into subfolders. Paths start with "/" because the
// root's prefix is empty. Past the depth limit it returns false without adding a finding.
bool ReadArchiveLevel(VfsArchive& archive, VfsNode* first, const std::string& prefix, int depth,
                      BookNode* folder, std::vector<Finding>* findings) {
  if (depth > kMaxDepth) return false;
  for (VfsNode* node = first; node != nullptr; node = node->next_sibling) {
    const std::string spelled = Utf16ToUtf8(node->name);
    const std::string path = prefix + "/" + spelled;
    BookNode child{
        .name = std::u16string(node->name), .spelled = spelled, .origin = path, .folder = node->is_folder()};
    if (child.folder) {
      if (!ReadArchiveLevel(archive, node->first_child, path, depth + 1, &child, findings)) return false;
    } else if (IsTextFile(spelled)) {
      const FileBuffer content = ReadNode(archive, *node);
      if (content) {
        child.content.assign(content.view());
      } else {
        findings->push_back(
            {FindingLevel::kError, FindingKind::kSource, path, "damaged data: cannot be read"});
      }
    }
    // Siblings are listed last first: the first one met is the later, which lookups find.
    folder->children.emplace(LowerCase(child.name), std::move(child));
  }
  return true;
}

}  // namespace

const BookNode* BookNode::Child(std::u16string_view child) const {
  const auto it = children.find(LowerCase(child));
  return it == children.end() ? nullptr : &it->second;
}

const BookNode* BookImage::Find(std::u16string_view path, const BookNode* from) const {
  const BookNode* node = from != nullptr ? from : &root_;
  size_t start = 0;
  // The loop runs once past the last separator, so the final part is read too: "book/info.txt"
  // gives "book" then "info.txt". An empty path returns the starting node.
  while (start <= path.size()) {
    size_t end = path.find_first_of(u"/\\", start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == u".") continue;
    // A part after a file, or any "..", ends the search.
    if (!node->folder || part == u"..") return nullptr;
    node = node->Child(part);
    if (node == nullptr) return nullptr;
  }
  return node;
}

size_t BookImage::FileCount() const {
  size_t count = 0;
  // A std::function so the lambda can call itself; folders are entered and not counted.
  std::function<void(const BookNode&)> visit = [&](const BookNode& node) {
    for (const auto& [name, child] : node.children) {
      if (child.folder) {
        visit(child);
      } else {
        ++count;
      }
    }
  };
  visit(root_);
  return count;
}

bool ReadSourceBook(const std::string& source, BookImage* image, std::vector<Finding>* findings,
                    const std::function<void(size_t, size_t)>& progress, const std::string& leave_out) {
  // Only findings added by this call decide the result, since the vector may already hold others.
  const size_t first_finding = findings->size();
  std::error_code code;
  if (!fs::is_directory(source, code)) {
    findings->push_back({FindingLevel::kError, FindingKind::kSource, source, "not a folder"});
    return false;
  }
  std::vector<SourceFile> files;
  const fs::path left_out = leave_out.empty() ? fs::path() : fs::weakly_canonical(leave_out, code);
  WalkSource(source, "", 0, &image->root(), left_out, &files, findings);
  size_t done = 0;
  for (const SourceFile& file : files) {
    const std::string spelled = file.path.filename().string();
    const FileBuffer bytes = ReadWholeFile(file.path.string());
    if (!bytes.valid()) {
      findings->push_back(
          {FindingLevel::kError, FindingKind::kSource, file.relative, "cannot read the file"});
      continue;
    }
    // Conversion can rename the file (".movie" becomes ".swf"), so the node's key comes from the
    // converted name.
    ConvertedFile converted = ConvertSourceFile(spelled, bytes.view());
    if (!converted.problem.empty()) {
      findings->push_back({FindingLevel::kError, converted.kind, file.relative, converted.problem});
    }
    // A file that did not convert is still added with its lossy content; its problem was recorded
    // above.
    BookNode node{.name = LowerCase(Utf8ToUtf16(converted.name)),
                  .spelled = converted.name,
                  .origin = file.relative,
                  .content = std::move(converted.content)};
    auto [it, added] = file.folder->children.emplace(node.name, std::move(node));
    // Two different source files can collide here, such as "a.movie" and "a.swf"; the first one
    // stays.
    if (!added) {
      findings->push_back({FindingLevel::kError, FindingKind::kSource, file.relative,
                           "makes the book file " + converted.name + ", as " + it->second.origin +
                               " does (names are equal once lower-cased)"});
    }
    // Files that could not be read skipped this call, so done can end below the total.
    if (progress) progress(++done, files.size());
  }
  return !HasErrors(
      std::vector<Finding>(findings->begin() + static_cast<ptrdiff_t>(first_finding), findings->end()));
}

bool ReadPackedBook(const std::string& path, const ArchiveKey& key, BookImage* image,
                    std::vector<Finding>* findings) {
  VfsError error = VfsError::kNone;
  std::unique_ptr<VfsArchive> archive = OpenBookArchive(path, key, &error);
  if (!archive) {
    findings->push_back({FindingLevel::kError, FindingKind::kSource, path,
                         error == VfsError::kNotFound ? "no such file" : DescribeBookOpenError(path, error)});
    return false;
  }
  return ReadArchiveLevel(*archive, archive->root(), "", 0, &image->root(), findings);
}

bool PackBookImage(BookImage image, const ArchiveKey& key,
                   const std::function<void(uint64_t, uint64_t)>& progress, std::string* archive,
                   std::string* message) {
  ArchiveWriter writer;
  // The image is taken by value, so AddTree can move every file's content into the writer.
  AddTree(image.root(), &writer);
  WriterOptions options;
  options.progress = progress;
  return writer.Build(key, options, archive, message);
}

}  // namespace lumiread
