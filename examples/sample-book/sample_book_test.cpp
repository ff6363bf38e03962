// Checks the sample book: the encodings and movies of the made book (unpacked into the stage folder),
// and the book's own consistency (contents, common entries, named links, page links and pictures
// all resolve).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "folders/whole_file.h"
#include "swf-writer/swf_description.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

// Root of the book's source tree, from a macro the compile must define; every relative name below
// is measured from it.
const fs::path kRoot = SAMPLE_BOOK_ROOT;

// A failed read is recorded with the path as a non-fatal failure, and the test goes on with the
// string made from the buffer's view.
std::string Read(const fs::path& path) {
  FileBuffer buffer = ReadWholeFile(path.string());
  EXPECT_TRUE(buffer.valid()) << path;
  return std::string(buffer.view());
}

// Converts with the C library's iconv, a converter independent of the one the build uses.
std::string Convert(const std::string& in, const char* from, const char* to) {
  iconv_t cd = ::iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // One iconv call must fit the whole result. The conversions used here give at most 3 output
  // bytes per input byte (windows-1251 to UTF-8) or 1.5 (UTF-16LE to UTF-8), so 4 per byte plus 16
  // is enough. For example, 10 input bytes get a 56-byte buffer.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  // A failure of the single call (-1) reports the input, and whatever was converted before the
  // failure is still returned.
  EXPECT_NE(::iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<size_t>(-1)) << in;
  ::iconv_close(cd);
  // dst_left is the unused tail of the buffer, so cutting it leaves exactly the written bytes: a
  // 56-byte buffer with 40 left keeps 16.
  out.resize(out.size() - dst_left);
  return out;
}

// Each separator ends one piece, so the result always has at least one piece. Empty text gives one
// empty piece, and "a\nb\n" gives "a", "b" and "".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

// key=value lines of a readable settings source, comments and empty lines skipped.
std::map<std::string, std::string> Settings(const fs::path& path) {
  std::map<std::string, std::string> entries;
  for (const std::string& line : Split(Read(path), '\n')) {
    // Lines starting with ';' are comments.
    if (line.empty() || line[0] == ';') continue;
    size_t eq = line.find('=');
    // A line without '=' becomes a key with an empty value. A later duplicate key overwrites the
    // earlier one.
    entries[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
  }
  return entries;
}

// The made book stores every name lower-cased.
fs::path Lowered(const fs::path& path) {
  std::string text = path.string();
  // Only ASCII A-Z move down by 32; other bytes, including every byte of a multi-byte UTF-8
  // letter, stay as they are.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Walks every regular source file and compares it with its copy under the stage folder, found at
// the lower-cased relative name.
TEST(SampleBookStagingTest, TheMadeBookHoldsEveryFileInTheBookEncodings) {
  const fs::path stage = SAMPLE_BOOK_STAGE;
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot)) {
    if (!entry.is_regular_file()) continue;
    ++count;
    fs::path rel = fs::relative(entry.path(), kRoot);
    SCOPED_TRACE(rel.string());
    std::string source = Read(entry.path());
    std::string ext = rel.extension().string();
    const fs::path staged_path = stage / Lowered(rel);
    if (ext == ".movie") {
      // A description becomes its movie and is itself left out of the book.
      EXPECT_FALSE(fs::exists(staged_path));
      // The test builds the movie from the description itself and needs the staged .swf to match
      // it byte for byte.
      const SwfDescriptionResult movie = BuildSwfFromDescription(source);
      ASSERT_TRUE(movie.ok) << movie.message;
      EXPECT_EQ(Read(fs::path(staged_path).replace_extension(".swf")), movie.movie);
      continue;
    }
    std::string staged = Read(staged_path);
    if (ext == ".txt") {
      // Staged texts are UTF-16LE: a FF FE mark, then whole two-byte units.
      ASSERT_GE(staged.size(), 2u);
      EXPECT_EQ(staged.substr(0, 2), "\xFF\xFE");
      ASSERT_EQ(staged.size() % 2, 0u);
      // Starting at 2 makes i-2 the mark when i is 2, so a text that begins with a line feed fails
      // the CR check.
      for (size_t i = 2; i < staged.size(); i += 2) {
        if (staged.compare(i, 2, std::string("\n\0", 2)) == 0) {
          EXPECT_EQ(staged.compare(i - 2, 2, std::string("\r\0", 2)), 0) << "bare LF at " << i;
        }
      }
      // The source is expected to use bare LF. A source line already ending in CR LF would become
      // CR CR LF here and not compare equal.
      std::string crlf = std::regex_replace(source, std::regex("\n"), "\r\n");
      EXPECT_EQ(Convert(staged.substr(2), "UTF-16LE", "UTF-8"), crlf);
    } else if (ext == ".htm" || ext == ".html" || ext == ".inc") {
      // Pages and includes are staged in windows-1251 and must decode back to the UTF-8 source
      // exactly.
      EXPECT_EQ(Convert(staged, "WINDOWS-1251", "UTF-8"), source);
    } else {
      EXPECT_EQ(staged, source);
    }
  }
  // A wrong or empty root would otherwise pass with nothing checked.
  EXPECT_GT(count, 20);
}

TEST(SampleBookTest, CheckFindsNoErrors) {
  // The tool and root are single-quoted so paths with spaces survive the shell. The tool's output
  // goes to stderr, and only a zero status passes.
  const std::string command = std::string("'") + BOOK_TOOL + "' check '" + kRoot.string() + "' >&2";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

struct Entry {
  // path is the title path, e.g. "/Intro/Part"; common names a file under book/common without its
  // ".txt".
  std::string title, path, common;
  std::vector<std::string> folders;  // without their trailing '/'
};

std::vector<Entry> ReadContents() {
  std::vector<Entry> entries;
  std::vector<std::string> parents;  // title path of the latest entry on each level
  for (const std::string& line : Split(Read(kRoot / "book/content.txt"), '\n')) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    // Empty pieces are dropped, so a run of tabs separates like one tab. The four fields are
    // level, common name, title and a '|'-separated folder list.
    for (const std::string& piece : Split(line, '\t'))
      if (!piece.empty()) fields.push_back(piece);
    EXPECT_EQ(fields.size(), 4u) << line;
    if (fields.size() != 4) continue;
    size_t level = std::stoul(fields[0]);
    EXPECT_LE(level, parents.size()) << "a level may go one deeper at most: " << line;
    // Cutting the parents to the level makes the last kept one the parent. For example, level 0
    // "Intro" gives "/Intro", level 1 "Part" gives "/Intro/Part", and a later level 0 "End" clears
    // the list and gives "/End".
    parents.resize(level);
    Entry entry{fields[2], (level ? parents.back() : "") + "/" + fields[2], fields[1], {}};
    parents.push_back(entry.path);
    for (const std::string& folder : Split(fields[3], '|')) {
      EXPECT_EQ(folder.back(), '/') << "page folders end with '/': " << line;
      entry.folders.push_back(folder.substr(0, folder.size() - 1));
    }
    entries.push_back(entry);
  }
  return entries;
}

// The entry a title path names: each segment equals a title or starts it.
bool Resolves(const std::vector<Entry>& entries, const std::string& path) {
  std::string prefix;
  for (const std::string& segment : Split(path, '/')) {
    if (segment.empty()) continue;
    bool found = false;
    for (const Entry& e : entries) {
      // Only direct children of the prefix qualify: their path starts with prefix + "/" and holds
      // no further '/'. Children are tried in contents order and the first whose title starts with
      // the segment wins.
      if (e.path.rfind(prefix + "/", 0) != 0 || e.path.find('/', prefix.size() + 1) != std::string::npos)
        continue;
      if (e.title.rfind(segment, 0) == 0) {
        prefix = e.path;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  // Empty segments are skipped, so a path of only slashes matches nothing and gives false.
  return !prefix.empty();
}

TEST(SampleBookTest, ContentsCommonEntriesAndLinksResolve) {
  std::vector<Entry> entries = ReadContents();
  ASSERT_GE(entries.size(), 8u);
  const fs::path data = kRoot / "book/data";
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.path);
    auto common = Settings(kRoot / "book/common" / (e.common + ".txt"));
    ASSERT_EQ(common["path"].back(), '/');
    fs::path common_folder = data / common["path"];
    EXPECT_TRUE(fs::is_directory(common_folder));
    for (const std::string& folder : e.folders) EXPECT_TRUE(fs::is_directory(data / folder)) << folder;
    // Split always returns at least one piece, so every entry has a first folder.
    EXPECT_TRUE(fs::exists(data / e.folders[0] / "data.htm") || fs::exists(common_folder / "data.htm"));
  }
  // Every named link in link.txt must lead to an entry.
  for (const auto& [name, target] : Settings(kRoot / "book/link.txt"))
    EXPECT_TRUE(Resolves(entries, target)) << name << "=" << target;

  auto title = Settings(kRoot / "title/info.txt");
  EXPECT_TRUE(fs::exists(kRoot / "title" / title["path"] / title["html"]));
  auto info = Settings(kRoot / "book/info.txt");
  EXPECT_FALSE(info["caption"].empty());
  EXPECT_EQ(info["contentfile"], "content.txt");
}

TEST(SampleBookTest, PageLinksAndPicturesResolve) {
  std::vector<Entry> entries = ReadContents();
  const std::set<std::string> go_forms = {"go://next/", "go://prev/", "go://out/",
                                          "go://home/", "go://root/", "go://in/"};
  const std::regex href("href=\"([^\"]*)\""), src("src=\"([^\"<]+)\"");
  for (const auto& file : fs::recursive_directory_iterator(kRoot)) {
    if (file.path().extension() != ".htm") continue;
    SCOPED_TRACE(file.path().string());
    std::string html = Read(file.path());
    if (file.path().filename() == "data.htm" || file.path().filename() == "data2.htm" ||
        file.path().filename() == "title.htm") {
      EXPECT_NE(html.find("charset=windows-1251\""), std::string::npos);
    }
    for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it) {
      std::string url = (*it)[1];
      if (url.rfind("inner://", 0) == 0) {
        // The 8-character scheme and anything from '#' are cut off; with no '#', find gives npos
        // and the count takes the rest. Only "%20" is decoded, to a space.
        std::string path = std::regex_replace(url.substr(8, url.find('#') - 8), std::regex("%20"), " ");
        EXPECT_TRUE(Resolves(entries, path)) << url;
      } else if (url.rfind("go://in-", 0) != 0) {
        EXPECT_TRUE(go_forms.count(url)) << url;
      }
    }
    // Pictures named directly lie beside the page (its folders are exposed together).
    for (std::sregex_iterator it(html.begin(), html.end(), src), end; it != end; ++it) {
      std::string name = (*it)[1];
      // Besides the page's own folder, a picture may sit in any other folder of an entry that
      // lists the page's folder.
      bool found = fs::exists(file.path().parent_path() / name);
      for (const Entry& e : entries)
        for (const std::string& folder : e.folders)
          if (fs::equivalent(kRoot / "book/data" / folder, file.path().parent_path()))
            for (const std::string& other : e.folders)
              found |= fs::exists(kRoot / "book/data" / other / name);
      EXPECT_TRUE(found) << name;
    }
  }
  // The "<pic>" rule takes the first pic*.svg the folder search returns: one per page.
  for (const Entry& e : entries) {
    int pictures = 0;
    for (const std::string& folder : e.folders)
      for (const auto& f : fs::directory_iterator(kRoot / "book/data" / folder))
        pictures += f.path().filename().string().rfind("pic", 0) == 0 && f.path().extension() == ".svg";
    EXPECT_LE(pictures, 1) << e.path;
  }
}

}  // namespace
}  // namespace lumiread
