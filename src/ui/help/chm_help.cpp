#include "ui/help/chm_help.h"

#include <chm_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <new>

#include "text/text_codec.h"

namespace lumiread {
namespace {

void SetError(HelpError* error, HelpError code) {
  if (error != nullptr) *error = code;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  // suffix is lower case.
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

size_t FindNoCase(std::string_view text, std::string_view what, size_t from) {
  if (what.empty() || from > text.size()) return std::string_view::npos;
  auto it =
      std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(), what.end(),
                  [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

// The value of an attribute inside one tag's text; nullopt when the tag has none.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  size_t at = 0;
  while ((at = FindNoCase(tag, name, at)) != std::string_view::npos) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t p = at + name.size();
    at = p;
    if (!starts) continue;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size()) return std::string();
    if (tag[p] == '"' || tag[p] == '\'') {
      const size_t end = tag.find(tag[p], p + 1);
      return std::string(tag.substr(p + 1, end == std::string_view::npos ? end : end - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return std::string(tag.substr(p, end - p));
  }
  return std::nullopt;
}

std::string DecodeEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size() - 1;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

int CollectPage(chmFile*, chmUnitInfo* unit, void* context) {
  auto& pages = *static_cast<std::vector<std::string>*>(context);
  const std::string_view path(unit->path);
  if ((EndsWithNoCase(path, ".htm") || EndsWithNoCase(path, ".html") || EndsWithNoCase(path, ".hhc")) &&
      pages.size() < kMaxHelpTopics) {
    pages.emplace_back(path);
  }
  return CHM_ENUMERATOR_CONTINUE;
}

uint64_t Le(std::string_view bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// Reads a directory number inside [at, end); false when it runs past end or beyond 64 bits.
bool ReadCword(std::string_view chunk, size_t& at, size_t end, uint64_t& value) {
  value = 0;
  for (int length = 0; length < 9; ++length) {
    if (at >= end) return false;
    const uint8_t byte = static_cast<uint8_t>(chunk[at++]);
    value = (value << 7) | (byte & 0x7f);
    if (byte < 0x80) return true;
  }
  return false;
}

// The longest path chmlib keeps.
constexpr uint64_t kMaxChmPath = 512;

// Every entry of a listing (PMGL) or index (PMGI) chunk lies inside the chunk's used part, an
// index entry names a listing chunk, and listing chunks chain forwards only: chmlib reads the
// directory without these checks, so a file that breaks them is refused before it gets there.
bool ChunkIsSound(std::string_view chunk, std::string_view directory, size_t chunks, size_t index,
                  uint32_t block_len) {
  const bool listing = chunk.substr(0, 4) == "PMGL";
  if (!listing && chunk.substr(0, 4) != "PMGI") return false;
  const size_t header = listing ? 0x14 : 0x08;
  const uint64_t free_space = Le(chunk, 4, 4);
  if (free_space > block_len - header) return false;
  const size_t end = block_len - static_cast<size_t>(free_space);
  if (listing) {
    const int64_t next = static_cast<int32_t>(Le(chunk, 0x10, 4));
    if (next != -1 && (next <= static_cast<int64_t>(index) || static_cast<uint64_t>(next) >= chunks))
      return false;
  }
  size_t at = header;
  while (at < end) {
    uint64_t length = 0;
    if (!ReadCword(chunk, at, end, length) || length > kMaxChmPath || length > end - at) return false;
    at += static_cast<size_t>(length);
    uint64_t value = 0;
    for (int field = 0; field < (listing ? 3 : 1); ++field) {
      if (!ReadCword(chunk, at, end, value)) return false;
    }
    if (!listing) {
      if (value >= chunks || directory.substr(static_cast<size_t>(value) * block_len, 4) != "PMGL")
        return false;
    }
  }
  return true;
}

// The file's headers and its whole directory, checked before chmlib reads them.
bool DirectoryIsSound(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(0x60, '\0');
  if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) return false;
  if (head.substr(0, 4) != "ITSF") return false;
  const uint64_t dir_offset = Le(head, 0x48, 8);
  const uint64_t dir_len = Le(head, 0x50, 8);
  if (dir_len < 0x54 || dir_len > kMaxHelpObject) return false;
  std::string directory(static_cast<size_t>(dir_len), '\0');
  if (!in.seekg(static_cast<std::streamoff>(dir_offset)) ||
      !in.read(directory.data(), static_cast<std::streamsize>(dir_len))) {
    return false;
  }
  const uint32_t block_len = static_cast<uint32_t>(Le(directory, 0x10, 4));
  const uint64_t chunks = Le(directory, 0x28, 4);
  const int64_t index_root = static_cast<int32_t>(Le(directory, 0x1c, 4));
  const int64_t index_head = static_cast<int32_t>(Le(directory, 0x20, 4));
  if (directory.substr(0, 4) != "ITSP" || Le(directory, 8, 4) != 0x54 || block_len < 0x20 ||
      block_len > (1u << 20) || chunks == 0 || chunks > (dir_len - 0x54) / block_len) {
    return false;
  }
  auto valid_chunk = [chunks](int64_t chunk) { return chunk >= 0 && static_cast<uint64_t>(chunk) < chunks; };
  if (!valid_chunk(index_head) || (index_root != -1 && !valid_chunk(index_root))) return false;
  const std::string_view chunk_area = std::string_view(directory).substr(0x54);
  for (size_t i = 0; i < chunks; ++i) {
    if (!ChunkIsSound(chunk_area.substr(i * block_len, block_len), chunk_area, static_cast<size_t>(chunks), i,
                      block_len)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<HelpTopic> ParseSitemap(std::string_view text) {
  std::vector<HelpTopic> topics;
  int depth = 0;
  size_t at = 0;
  std::optional<HelpTopic> open;  // inside <OBJECT type="text/sitemap">
  while (topics.size() < kMaxHelpTopics && (at = text.find('<', at)) != std::string_view::npos) {
    const size_t end = text.find('>', at);
    const std::string_view tag = text.substr(at, end == std::string_view::npos ? end : end - at + 1);
    at = end == std::string_view::npos ? text.size() : end + 1;
    auto is = [&tag](std::string_view name) {
      return FindNoCase(tag, name, 0) == 0 &&
             (tag.size() == name.size() || !std::isalnum(static_cast<unsigned char>(tag[name.size()])));
    };
    if (is("<ul")) {
      depth = std::min(depth + 1, kMaxHelpDepth + 1);
    } else if (is("</ul")) {
      depth = std::max(depth - 1, 0);
    } else if (is("<object")) {
      const std::optional<std::string> type = Attribute(tag, "type");
      if (type && EndsWithNoCase(*type, "text/sitemap") && type->size() == 12) {
        open = HelpTopic{{}, {}, std::max(depth - 1, 0)};
      }
    } else if (is("<param") && open) {
      const std::string name = Attribute(tag, "name").value_or(std::string());
      const std::string value = DecodeEntities(Attribute(tag, "value").value_or(std::string()));
      if (EndsWithNoCase(name, "name") && name.size() == 4 && open->name.empty()) {
        open->name = Cp1251ToUtf16(value);
      } else if (EndsWithNoCase(name, "local") && name.size() == 5 && open->local.empty()) {
        open->local = value;
      }
    } else if (is("</object") && open) {
      if (!open->name.empty() || !open->local.empty()) topics.push_back(std::move(*open));
      open.reset();
    }
  }
  return topics;
}

std::string HelpObjectPath(std::string_view address) {
  if (const size_t marker = address.find("::"); marker != std::string_view::npos)
    address.remove_prefix(marker + 2);
  address = address.substr(0, std::min(address.find('#'), address.find('?')));
  std::string path(address);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

std::string HelpFileName(std::u16string_view book_value) {
  if (book_value.empty() || book_value == u"." || book_value == u".." || book_value.size() > 255) return {};
  for (char16_t c : book_value) {
    if (c < 0x20 || c == u'/' || c == u'\\') return {};
  }
  return Utf16ToUtf8(book_value);
}

std::unique_ptr<ChmHelp> ChmHelp::Open(const std::string& path, HelpError* error) {
  if (!std::ifstream(path, std::ios::binary)) {
    SetError(error, HelpError::kNotFound);
    return nullptr;
  }
  if (!DirectoryIsSound(path)) {
    SetError(error, HelpError::kDamaged);
    return nullptr;
  }
  chmFile* file = chm_open(path.c_str());
  if (file == nullptr) {
    SetError(error, HelpError::kDamaged);
    return nullptr;
  }
  std::unique_ptr<ChmHelp> help(new (std::nothrow) ChmHelp(file));
  if (!help) {
    chm_close(file);
    SetError(error, HelpError::kOutOfMemory);
    return nullptr;
  }
  chm_enumerate(file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectPage, &help->pages_);
  const auto sitemap = std::find_if(help->pages_.begin(), help->pages_.end(),
                                    [](const std::string& p) { return EndsWithNoCase(p, ".hhc"); });
  if (sitemap != help->pages_.end()) {
    if (const std::optional<std::string> text = help->Read(*sitemap)) help->contents_ = ParseSitemap(*text);
  }
  return help;
}

ChmHelp::~ChmHelp() { chm_close(file_); }

std::optional<std::string> ChmHelp::Read(std::string_view path, HelpError* error) const {
  std::string object(path);
  if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
  chmUnitInfo unit{};
  if (chm_resolve_object(file_, object.c_str(), &unit) != CHM_RESOLVE_SUCCESS) {
    SetError(error, HelpError::kNotFound);
    return std::nullopt;
  }
  if (unit.length > kMaxHelpObject) {
    SetError(error, HelpError::kTooLarge);
    return std::nullopt;
  }
  std::string bytes;
  try {
    bytes.resize(static_cast<size_t>(unit.length));
  } catch (const std::bad_alloc&) {
    SetError(error, HelpError::kOutOfMemory);
    return std::nullopt;
  }
  if (unit.length == 0) return bytes;
  const LONGINT64 read = chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                             static_cast<LONGINT64>(unit.length));
  if (read != static_cast<LONGINT64>(unit.length)) {
    SetError(error, HelpError::kDamaged);
    return std::nullopt;
  }
  return bytes;
}

std::string ChmHelp::DefaultPage() const {
  for (const HelpTopic& topic : contents_) {
    if (!topic.local.empty()) return HelpObjectPath(topic.local);
  }
  for (const std::string& page : pages_) {
    if (!EndsWithNoCase(page, ".hhc")) return page;
  }
  return {};
}

}  // namespace lumiread
