#include "book/page_template.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "folders/file_tree.h"
#include "text/case_fold.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr std::u16string_view kBlanks = u" \t\r\n";

// Thrown by the size checks below and caught, with std::bad_alloc, at every public entry.
struct TooLarge {};

void CheckSize(size_t size) {
  if (size > kTemplateSizeLimit) throw TooLarge{};
}

// How much page text one build may scan in all, a pass over the whole page at a time: sixteen
// passes over a page of the size limit. Rules whose values hold later rules' tags grow a small
// page to the limit in a few steps, after which every further rule is a pass over it.
constexpr size_t kScanLimit = 16 * kTemplateSizeLimit;

class ScanBudget {
 public:
  // Accounts for a pass over size units of page text.
  void Charge(size_t size) {
    if (size > kScanLimit - scanned_) throw TooLarge{};
    scanned_ += size;
  }

 private:
  size_t scanned_ = 0;
};

// What the frame and the head filler may add to a page, reserved with it so that they move the
// page within its buffer instead of copying it.
constexpr size_t kFrameSlack = kHeadFillerLength + 256;

// Runs build, turning a size or allocation failure into *error and an empty result.
template <typename Result, typename Build>
Result Guarded(TemplateError* error, Build build) {
  TemplateError reason = TemplateError::kNone;
  try {
    return build();
  } catch (const TooLarge&) {
    reason = TemplateError::kTooLarge;
  } catch (const std::length_error&) {
    reason = TemplateError::kTooLarge;
  } catch (const std::bad_alloc&) {
    reason = TemplateError::kNoMemory;
  }
  if (error != nullptr) *error = reason;
  return Result();
}

std::u16string_view Trim(std::u16string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::u16string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// One character of a page as a UTF-16 unit: a windows-1251 byte is compared by its code below 0x80.
char16_t Unit(char c) { return static_cast<char16_t>(static_cast<uint8_t>(c)); }
char16_t Unit(char16_t c) { return c; }

// Position of needle (lower-case ASCII, not empty) in text at or after from, ignoring ASCII
// case. Candidates are the places of its first character in either case, each found by the
// string's own search and kept until passed, so that a page of the size limit takes one quick
// pass per needle.
template <typename Char>
size_t FindNoCase(std::basic_string_view<Char> text, std::u16string_view needle, size_t from = 0) {
  constexpr size_t kNone = std::basic_string_view<Char>::npos;
  if (needle.empty() || needle.size() > text.size()) return kNone;
  const Char lower = static_cast<Char>(needle[0]);
  const Char upper = lower >= 'a' && lower <= 'z' ? static_cast<Char>(lower - 32) : lower;
  size_t next_lower = text.find(lower, from);
  size_t next_upper = upper == lower ? kNone : text.find(upper, from);
  for (;;) {
    const size_t at = std::min(next_lower, next_upper);
    if (at == kNone || at + needle.size() > text.size()) return kNone;
    size_t i = 1;
    while (i < needle.size() && AsciiLower(Unit(text[at + i])) == needle[i]) ++i;
    if (i == needle.size()) return at;
    if (at == next_lower) {
      next_lower = text.find(lower, at + 1);
    } else {
      next_upper = text.find(upper, at + 1);
    }
  }
}

template <typename Char>
size_t FindNoCase(const std::basic_string<Char>& text, std::u16string_view needle, size_t from = 0) {
  return FindNoCase(std::basic_string_view<Char>(text), needle, from);
}

// Text of the page's own kind: UTF-16 as it is, or windows-1251 the way the built page is
// written ('?' for what the code page lacks).
std::u16string_view Encoded(std::u16string_view text, char16_t) { return text; }
std::string Encoded(std::u16string_view text, char) { return Utf16ToCp1251(text); }

template <typename Char>
bool ContainsNoCase(const std::basic_string<Char>& text, std::u16string_view needle) {
  return FindNoCase(text, needle) != std::u16string_view::npos;
}

// '*' any run of units, '?' one unit; name and mask already lower-cased. Greedy with one
// backtrack point, so a mask full of '*' stays linear in practice and never recurses.
bool MatchesMask(std::u16string_view name, std::u16string_view mask) {
  size_t n = 0, m = 0;
  size_t star_mask = std::u16string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
      ++n, ++m;
    } else if (m < mask.size() && mask[m] == u'*') {
      star_mask = m++;
      star_name = n;
    } else if (star_mask != std::u16string_view::npos) {
      m = star_mask + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

struct FolderName {
  std::u16string lowered;
  std::u16string name;
  bool operator<(const FolderName& other) const {
    return std::tie(lowered, name) < std::tie(other.lowered, other.name);
  }
};

// The regular files of the run folder (or the names files.list_run_folder gives) that match
// mask, sorted by lower-cased name (then by name), so that the first match does not depend on
// the listing order.
std::vector<FolderName> MatchingFiles(const TemplateFiles& files, std::u16string_view mask) {
  std::vector<FolderName> found;
  const std::u16string lowered_mask = LowerCase(mask);
  auto add_if_matching = [&](const std::string& entry) {
    FolderName file{{}, Utf8ToUtf16(entry)};
    file.lowered = LowerCase(file.name);
    if (!MatchesMask(file.lowered, lowered_mask)) return false;
    found.push_back(std::move(file));
    return true;
  };
  if (files.list_run_folder) {
    for (const std::string& entry : files.list_run_folder()) add_if_matching(entry);
  } else {
    const std::string& folder = files.run_folder;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return found;
    for (const std::string& entry : ListFolderAt(fd)) {
      if (!add_if_matching(entry)) continue;
      struct stat st {};
      if (::fstatat(fd, entry.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) found.pop_back();
    }
    ::close(fd);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::u16string ConcatenateFiles(std::u16string_view mask, const TemplateFiles& files) {
  std::u16string text;
  for (const FolderName& file : MatchingFiles(files, mask)) {
    for (const std::u16string& folder : files.lookup_folders) {
      const FileBuffer content = files.reader.ReadFile(folder + file.lowered);
      if (!content) continue;
      CheckSize(text.size() + content.size());
      text += Cp1251ToUtf16(content.view());
      break;
    }
  }
  return text;
}

std::u16string FirstFileName(std::u16string_view mask, const TemplateFiles& files) {
  std::vector<FolderName> found = MatchingFiles(files, mask);
  return found.empty() ? std::u16string() : std::move(found.front().name);
}

// Replaces every tag in one pass, its size known and checked first, so neither a page full of
// tags nor a long value can make the work quadratic or the page huge. A value no longer than its
// tag is written over the page itself; a longer one builds the page once more at its final size.
template <typename Char>
void ReplaceAllInPlace(std::basic_string<Char>& html, std::basic_string_view<Char> tag,
                       std::basic_string_view<Char> value, ScanBudget& budget) {
  if (tag.empty()) return;
  budget.Charge(html.size());
  size_t count = 0;
  for (size_t at = html.find(tag); at != html.npos; at = html.find(tag, at + tag.size())) ++count;
  if (count == 0) return;
  budget.Charge(html.size());
  if (value.size() <= tag.size()) {
    // The text still to scan lies at or after done, never behind what was written.
    using Traits = std::char_traits<Char>;
    Char* const page = html.data();
    size_t write = 0, done = 0;
    for (size_t at = html.find(tag); at != html.npos; at = html.find(tag, done)) {
      Traits::move(page + write, page + done, at - done);
      write += at - done;
      Traits::copy(page + write, value.data(), value.size());
      write += value.size();
      done = at + tag.size();
    }
    Traits::move(page + write, page + done, html.size() - done);
    html.resize(write + html.size() - done);
    return;
  }
  const size_t growth = value.size() - tag.size();
  if (growth > kTemplateSizeLimit / count) throw TooLarge{};
  CheckSize(html.size() + growth * count);
  std::basic_string<Char> result;
  result.reserve(html.size() + count * growth + kFrameSlack);
  size_t done = 0;
  for (size_t at = html.find(tag); at != html.npos; at = html.find(tag, done)) {
    result.append(html, done, at - done);
    result += value;
    done = at + tag.size();
  }
  result.append(html, done);
  html = std::move(result);
}

std::u16string Resolve(std::u16string_view value, const TemplateFiles& files) {
  if (value.size() <= 3) return std::u16string(value);
  if (value.starts_with(u"f(")) return ConcatenateFiles(value.substr(2, value.size() - 3), files);
  if (value.starts_with(u"fn(")) {
    if (value.size() < 5) return {};
    return FirstFileName(value.substr(3, value.size() - 4), files);
  }
  return std::u16string(value);
}

template <typename Char>
std::basic_string<Char> Text(std::u16string_view text) {
  return std::basic_string<Char>(Encoded(text, Char{}));
}

// ReplaceAllInPlace of a tag and value given as UTF-16. A tag the code page cannot spell occurs
// nowhere in a windows-1251 page.
template <typename Char>
void ReplaceText(std::basic_string<Char>& html, std::u16string_view tag, std::u16string_view value,
                 ScanBudget& budget) {
  const std::basic_string<Char> page_tag = Text<Char>(tag);
  if constexpr (sizeof(Char) == 1) {
    if (Cp1251ToUtf16(page_tag) != tag) return;
  }
  ReplaceAllInPlace<Char>(html, page_tag, Text<Char>(value), budget);
}

template <typename Char>
void FixFrame(std::basic_string<Char>& html) {
  // A frameset document has no body: one put in front of it would hide its frames.
  if (!ContainsNoCase(html, u"<body") && !ContainsNoCase(html, u"<frameset")) {
    html.insert(0, Text<Char>(u"<body bgcolor=<bgpage> >"));
    html += Text<Char>(u"</body>");
  }

  const size_t head = FindNoCase(html, u"<head>");
  if (head != html.npos) {
    const size_t quoted_charset = FindNoCase(html, u"charset=\"");
    if (quoted_charset != html.npos) {
      html.insert(quoted_charset + 8, Text<Char>(u"windows-1251"));
    } else if (FindNoCase(html, u"charset=", head) == html.npos) {
      html.insert(head + 6, Text<Char>(kCharsetMetaLine));
    }
  } else {
    html.insert(0, Text<Char>(u"<head>") + Text<Char>(kCharsetMetaLine) + Text<Char>(u"</head>"));
  }

  if (!ContainsNoCase(html, u"<html>")) {
    html.insert(0, Text<Char>(u"<html>"));
    html += Text<Char>(u"</html>");
  }
}

template <typename Char>
void ApplyTags(std::basic_string<Char>& html, std::u16string_view stored_info,
               const TemplateSettings& settings, ScanBudget& budget) {
  FixFrame(html);
  ReplaceText(html, u"<bgpage>", settings.book_info.GetString(u"bgpage", u"#FFFFFF"), budget);
  bool pipkin = true;
  if (settings.book_info.GetBool(u"menu-pipkin", false)) {
    pipkin = settings.user_config.GetBool(u"pipkin", settings.book_info.GetBool(u"pipkin", true));
  }
  ReplaceText(html, u"<pipkin>", pipkin ? u"1" : u"0", budget);
  ReplaceText(html, u"<storeinfo>", stored_info, budget);
  const size_t head_end = FindNoCase(html, u"</head>");
  if (head_end != html.npos) {
    std::basic_string<Char> filler(kHeadFillerLength, Char{' '});
    filler += Text<Char>(u"\r\n");
    html.insert(head_end + 7, filler);
  }
}

}  // namespace

std::u16string ResolveRuleValue(std::u16string_view value, const TemplateFiles& files, TemplateError* error) {
  return Guarded<std::u16string>(error, [&] { return Resolve(value, files); });
}

std::optional<std::u16string> ReplaceTag(std::u16string& html, std::u16string_view tag,
                                         std::u16string_view value, const TemplateFiles& files,
                                         TemplateError* error) {
  return Guarded<std::optional<std::u16string>>(error, [&]() -> std::optional<std::u16string> {
    std::u16string result = Resolve(value, files);
    ScanBudget budget;
    ReplaceText(html, tag, result, budget);
    return result;
  });
}

bool FixHtmlFrame(std::u16string& html, TemplateError* error) {
  return Guarded<bool>(error, [&] {
    FixFrame(html);
    return true;
  });
}

bool ApplyTemplateTags(std::u16string& html, std::u16string_view stored_info,
                       const TemplateSettings& settings, TemplateError* error) {
  return Guarded<bool>(error, [&] {
    ScanBudget budget;
    ApplyTags(html, stored_info, settings, budget);
    return true;
  });
}

PageHtml BuildPageHtml(std::string_view raw_html, std::u16string_view replace_text,
                       const TemplateFiles& files, std::u16string_view stored_info,
                       const TemplateSettings& settings, TemplateError* error) {
  return Guarded<PageHtml>(error, [&] {
    CheckSize(raw_html.size());
    PageHtml page;
    ScanBudget budget;
    // Built in the code page it is written in: half the memory of UTF-16, and no copy to convert.
    std::string html;
    html.reserve(raw_html.size() + kFrameSlack);
    html.assign(raw_html);
    for (size_t start = 0; start <= replace_text.size();) {
      size_t end = replace_text.find(u"\r\n", start);
      if (end == std::u16string_view::npos) end = replace_text.size();
      const std::u16string_view line = Trim(replace_text.substr(start, end - start));
      start = end + 2;
      if (line.empty()) continue;
      const size_t equals = line.find(u'=');
      const std::u16string_view tag = Trim(line.substr(0, equals));
      const std::u16string_view value =
          equals == std::u16string_view::npos ? std::u16string_view() : Trim(line.substr(equals + 1));
      std::u16string result = Resolve(value, files);
      ReplaceText(html, tag, result, budget);
      if (tag == u"<swf>") page.movie_swf_name = std::move(result);
    }
    ApplyTags(html, stored_info, settings, budget);
    page.html = std::move(html);
    return page;
  });
}

}  // namespace lumiread
