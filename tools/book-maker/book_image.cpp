#include "book-maker/book_image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "folders/whole_file.h"
#include "lumiread-vfs/archive_writer.h"
#include "swf-writer/swf_description.h"
#include "text/case_fold.h"
#include "text/text_codec.h"
#include "vfs/archive.h"
#include "vfs/archive_format.h"

namespace lumiread {

namespace fs = std::filesystem;

namespace {

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    const char c = name[name.size() - ending.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != ending[i]) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

// "U+1F600 «😀»" for a character: UTF-16 units, a pair counted as one.
std::string DescribeCharacter(std::u16string_view text, size_t at) {
  uint32_t code = text[at];
  size_t units = 1;
  if (code >= 0xD800 && code < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
      text[at + 1] < 0xE000) {
    code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    units = 2;
  }
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  return std::string(number) + " «" + Utf16ToUtf8(text.substr(at, units)) + "»";
}

// The 1-based line of a position in text.
template <typename Text>
size_t LineOf(const Text& text, size_t at) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n'));
}

// The first line that is not UTF-8, or 0.
size_t FirstBadUtf8Line(std::string_view text) {
  size_t line = 1;
  for (size_t start = 0; start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!IsValidUtf8(text.substr(start, end - start))) return line;
    start = end + 1;
  }
  return 0;
}

std::string NotUtf8(size_t line) {
  return "line " + std::to_string(line) + ": not UTF-8 text (save the file as UTF-8)";
}

ConvertedFile ConvertSettings(std::string_view name, std::string_view bytes) {
  ConvertedFile out{std::string(name), {}, {}, FindingKind::kEncoding};
  std::u16string text;
  if (bytes.starts_with("\xFF\xFE")) {
    text = DecodeUtf16Le(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
  } else if (bytes.starts_with("\xFE\xFF")) {
    std::string swapped(bytes.substr(2));
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    text = DecodeUtf16Le(reinterpret_cast<const uint8_t*>(swapped.data()), swapped.size());
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (const size_t line = FirstBadUtf8Line(bytes); line != 0) out.problem = NotUtf8(line);
    text = Utf8ToUtf16(bytes);
  }
  if (!text.empty() && text.front() == u'\uFEFF') text.erase(0, 1);
  // Lines end only at CR LF in the book's settings format.
  std::u16string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) lines.push_back(u'\r');
    lines.push_back(text[i]);
  }
  out.content = "\xFF\xFE" + EncodeUtf16Le(lines);
  return out;
}

// The code page a page declares in its head ("charset=..."), lower-cased; empty when none.
std::string DeclaredCharset(std::string_view html) {
  std::string lowered(html);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  const size_t head_end = lowered.find("</head");
  const size_t at = lowered.find("charset=");
  if (at == std::string::npos || at > head_end) return {};
  size_t start = at + 8;
  while (start < lowered.size() && (lowered[start] == '"' || lowered[start] == '\'')) ++start;
  const size_t end = lowered.find_first_of("\"' ;>/\r\n\t", start);
  return lowered.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

ConvertedFile ConvertPage(std::string_view name, std::string_view bytes) {
  ConvertedFile out{std::string(name), {}, {}, FindingKind::kEncoding};
  const std::string charset = DeclaredCharset(bytes);
  if (!charset.empty() && charset != "windows-1251" && charset != "cp1251" && charset != "x-cp1251") {
    out.content = std::string(bytes);
    return out;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (const size_t line = FirstBadUtf8Line(bytes); line != 0) {
    out.problem = NotUtf8(line);
    out.content = Utf16ToCp1251(Utf8ToUtf16(bytes));
    return out;
  }
  const std::u16string text = Utf8ToUtf16(bytes);
  out.content = Utf16ToCp1251(text);
  const std::u16string back = Cp1251ToUtf16(out.content);
  for (size_t i = 0; i < text.size(); ++i) {
    if (back[i] != text[i]) {
      out.problem = "line " + std::to_string(LineOf(text, i)) + ": " + DescribeCharacter(text, i) +
                    " has no place in windows-1251";
      break;
    }
  }
  return out;
}

ConvertedFile ConvertMovie(std::string_view name, std::string_view bytes) {
  ConvertedFile out{std::string(name.substr(0, name.size() - 6)) + ".swf", {}, {}, FindingKind::kSource};
  SwfDescriptionResult movie = BuildSwfFromDescription(bytes);
  if (movie.ok) {
    out.content = std::move(movie.movie);
  } else {
    out.problem = "movie description: " + movie.message;
  }
  return out;
}

constexpr int kMaxDepth = vfs_format::kMaxDepth;

struct SourceFile {
  fs::path path;
  std::string relative;
  BookNode* folder;
};

// Walks one source folder: folders into the image at once, files into files (converted later).
void WalkSource(const fs::path& folder, const std::string& relative, int depth, BookNode* node,
                std::vector<SourceFile>* files, std::vector<Finding>* findings) {
  auto problem = [&](FindingLevel level, const std::string& path, const std::string& detail) {
    findings->push_back({level, FindingKind::kSource, path, detail});
  };
  if (depth > kMaxDepth) return problem(FindingLevel::kError, relative, "folders nested too deeply");
  std::error_code code;
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) entries.push_back(entry);
  if (code) return problem(FindingLevel::kError, relative, "cannot read the folder: " + code.message());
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
    if (!IsValidUtf8(spelled)) {
      problem(FindingLevel::kError, path, "the name is not UTF-8");
      continue;
    }
    if (fs::is_directory(status)) {
      BookNode child{
          .name = LowerCase(Utf8ToUtf16(spelled)), .spelled = spelled, .origin = path, .folder = true};
      auto [it, added] = node->children.emplace(child.name, std::move(child));
      if (!added) {
        problem(FindingLevel::kError, path, "the same name as " + it->second.origin + " once lower-cased");
        continue;
      }
      WalkSource(entry.path(), path, depth + 1, &it->second, files, findings);
    } else {
      files->push_back({entry.path(), path, node});
    }
  }
}

void AddTree(const BookNode& folder, ArchiveWriter* writer) {
  for (const auto& [name, node] : folder.children) {
    if (node.folder) {
      writer->OpenFolder(name);
      AddTree(node, writer);
      writer->CloseFolder();
    } else {
      writer->AddFile(name, node.content);
    }
  }
}

// Files whose contents check reads from a packed book.
bool IsTextFile(std::string_view name) {
  return EndsWithNoCase(name, ".txt") || EndsWithNoCase(name, ".htm") || EndsWithNoCase(name, ".html") ||
         EndsWithNoCase(name, ".inc");
}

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
      if (!content) {
        findings->push_back({FindingLevel::kError, FindingKind::kSource, path, "damaged data"});
        return false;
      }
      child.content.assign(content.view());
    }
    // Siblings are listed last first: the first one met is the later, which lookups find.
    folder->children.emplace(LowerCase(child.name), std::move(child));
  }
  return true;
}

}  // namespace

const char* FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kMissingFolder:
      return "missing-folder";
    case FindingKind::kBrokenLink:
      return "broken-link";
    case FindingKind::kDeadMove:
      return "dead-move";
    case FindingKind::kMissingFile:
      return "missing-file";
    case FindingKind::kCaseMismatch:
      return "case-mismatch";
    case FindingKind::kUnreachable:
      return "unreachable";
    case FindingKind::kEncoding:
      return "encoding";
    case FindingKind::kUnknownKey:
      return "unknown-key";
    case FindingKind::kSource:
      break;
  }
  return "source";
}

const char* FindingLevelName(FindingLevel level) {
  return level == FindingLevel::kError ? "error" : "warning";
}

bool HasErrors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.level == FindingLevel::kError; });
}

const BookNode* BookNode::Child(std::u16string_view child) const {
  const auto it = children.find(LowerCase(child));
  return it == children.end() ? nullptr : &it->second;
}

const BookNode* BookImage::Find(std::u16string_view path, const BookNode* from) const {
  const BookNode* node = from != nullptr ? from : &root_;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(u"/\\", start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == u".") continue;
    if (!node->folder || part == u"..") return nullptr;
    node = node->Child(part);
    if (node == nullptr) return nullptr;
  }
  return node;
}

size_t BookImage::FileCount() const {
  size_t count = 0;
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

ConvertedFile ConvertSourceFile(std::string_view name, std::string_view bytes) {
  if (EndsWithNoCase(name, ".txt")) return ConvertSettings(name, bytes);
  if (EndsWithNoCase(name, ".htm") || EndsWithNoCase(name, ".html") || EndsWithNoCase(name, ".inc")) {
    return ConvertPage(name, bytes);
  }
  if (EndsWithNoCase(name, ".movie")) return ConvertMovie(name, bytes);
  return {std::string(name), std::string(bytes), {}, FindingKind::kEncoding};
}

bool ReadSourceBook(const std::string& source, BookImage* image, std::vector<Finding>* findings,
                    const std::function<void(size_t, size_t)>& progress) {
  const size_t first_finding = findings->size();
  std::error_code code;
  if (!fs::is_directory(source, code)) {
    findings->push_back({FindingLevel::kError, FindingKind::kSource, source, "not a folder"});
    return false;
  }
  std::vector<SourceFile> files;
  WalkSource(source, "", 0, &image->root(), &files, findings);
  size_t done = 0;
  for (const SourceFile& file : files) {
    const std::string spelled = file.path.filename().string();
    const FileBuffer bytes = ReadWholeFile(file.path.string());
    if (!bytes.valid()) {
      findings->push_back(
          {FindingLevel::kError, FindingKind::kSource, file.relative, "cannot read the file"});
      continue;
    }
    ConvertedFile converted = ConvertSourceFile(spelled, bytes.view());
    if (!converted.problem.empty()) {
      findings->push_back({FindingLevel::kError, converted.kind, file.relative, converted.problem});
    }
    BookNode node{.name = LowerCase(Utf8ToUtf16(converted.name)),
                  .spelled = converted.name,
                  .origin = file.relative,
                  .content = std::move(converted.content)};
    auto [it, added] = file.folder->children.emplace(node.name, std::move(node));
    if (!added) {
      findings->push_back({FindingLevel::kError, FindingKind::kSource, file.relative,
                           "makes the book file " + converted.name + ", as " + it->second.origin +
                               " does (names are equal once lower-cased)"});
    }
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
    findings->push_back(
        {FindingLevel::kError, FindingKind::kSource, path,
         error == VfsError::kNotFound ? "no such file" : "not a book archive (or another key)"});
    return false;
  }
  return ReadArchiveLevel(*archive, archive->root(), "", 0, &image->root(), findings);
}

bool PackBookImage(const BookImage& image, const ArchiveKey& key,
                   const std::function<void(uint64_t, uint64_t)>& progress, std::string* archive,
                   std::string* message) {
  ArchiveWriter writer;
  AddTree(image.root(), &writer);
  WriterOptions options;
  options.progress = progress;
  return writer.Build(key, options, archive, message);
}

}  // namespace lumiread
