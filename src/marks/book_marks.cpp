#include "marks/book_marks.h"

#include <algorithm>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

#include "folders/whole_file.h"
#include "platform/atomic_file.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

using nlohmann::json;

constexpr std::string_view kFormatName = "lumiread-marks";
constexpr std::string_view kBookmarkKind = "bookmark";
constexpr std::string_view kPassageKind = "passage";

void Fail(MarksError* error, MarksError code) {
  if (error != nullptr) *error = code;
}

// A field's value, or nullopt when it has another type. A missing optional member counts as
// empty; a missing required one as another type.
std::optional<std::u16string> TextMember(const json& object, const char* name, bool required = false) {
  const auto it = object.find(name);
  if (it == object.end()) return required ? std::nullopt : std::optional<std::u16string>(std::u16string());
  if (!it->is_string()) return std::nullopt;
  // The parser has checked the UTF-8 already.
  return Utf8ToUtf16(it->get_ref<const std::string&>());
}

std::optional<int64_t> TimeMember(const json& object) {
  const auto it = object.find("time");
  if (it == object.end()) return 0;
  if (it->is_number_unsigned()) {
    const auto value = it->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  return std::nullopt;
}

std::optional<Mark> ReadMark(const json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto kind = object.find("kind");
  if (kind == object.end() || !kind->is_string()) return std::nullopt;
  Mark mark;
  if (kind->get_ref<const std::string&>() == kBookmarkKind) {
    mark.kind = MarkKind::kBookmark;
  } else if (kind->get_ref<const std::string&>() == kPassageKind) {
    mark.kind = MarkKind::kPassage;
  } else {
    return std::nullopt;
  }
  auto path = TextMember(object, "path", true);
  auto title = TextMember(object, "title");
  auto text = TextMember(object, "text");
  auto note = TextMember(object, "note");
  const std::optional<int64_t> time = TimeMember(object);
  if (!path || !title || !text || !note || !time) return std::nullopt;
  mark.path = std::move(*path);
  mark.title = std::move(*title);
  mark.text = std::move(*text);
  mark.note = std::move(*note);
  mark.time = *time;
  return mark;
}

std::optional<SummaryEntry> ReadSummaryEntry(const json& object) {
  if (!object.is_object()) return std::nullopt;
  auto path = TextMember(object, "path", true);
  auto text = TextMember(object, "text");
  const std::optional<int64_t> time = TimeMember(object);
  if (!path || !text || !time) return std::nullopt;
  return SummaryEntry{std::move(*path), std::move(*text), *time};
}

// The marks of a parsed file whose format and version were checked.
bool ReadMarks(const json& file, BookMarks& marks) {
  const auto mark_list = file.find("marks");
  if (mark_list != file.end()) {
    if (!mark_list->is_array()) return false;
    for (const json& item : *mark_list) {
      std::optional<Mark> mark = ReadMark(item);
      if (!mark) return false;
      marks.marks.push_back(std::move(*mark));
    }
  }
  const auto summary = file.find("summary");
  if (summary != file.end()) {
    if (!summary->is_array()) return false;
    for (const json& item : *summary) {
      std::optional<SummaryEntry> entry = ReadSummaryEntry(item);
      if (!entry) return false;
      marks.summary.push_back(std::move(*entry));
    }
  }
  std::optional<std::u16string> notes = TextMember(file, "notes");
  if (!notes) return false;
  marks.notes = std::move(*notes);
  return true;
}

bool SameMark(const Mark& a, const Mark& b) {
  return a.kind == b.kind && a.path == b.path && a.text == b.text;
}

}  // namespace

std::string DescribeMarksError(MarksError code) {
  switch (code) {
    case MarksError::kNone:
      return "no error";
    case MarksError::kNoMemory:
      return "out of memory";
    case MarksError::kDamaged:
      return "a damaged marks file";
    case MarksError::kNotMarks:
      return "not a marks file";
    case MarksError::kOtherVersion:
      return "a marks file of another version";
    case MarksError::kNotFound:
      return "not found";
    case MarksError::kCannotRead:
      return "cannot be read";
    case MarksError::kCannotWrite:
      return "cannot be written";
    case MarksError::kCannotSetAside:
      return "cannot be renamed out of the way";
  }
  return "unknown error";
}

std::string EncodeMarksFile(const BookMarks& marks, MarksError* error) {
  try {
    json file = json::object();
    file["format"] = kFormatName;
    file["version"] = kMarksFormatVersion;
    json mark_list = json::array();
    for (const Mark& mark : marks.marks) {
      mark_list.push_back({{"kind", mark.kind == MarkKind::kBookmark ? kBookmarkKind : kPassageKind},
                           {"path", Utf16ToUtf8(mark.path)},
                           {"title", Utf16ToUtf8(mark.title)},
                           {"text", Utf16ToUtf8(mark.text)},
                           {"note", Utf16ToUtf8(mark.note)},
                           {"time", mark.time}});
    }
    file["marks"] = std::move(mark_list);
    json summary = json::array();
    for (const SummaryEntry& entry : marks.summary) {
      summary.push_back(
          {{"path", Utf16ToUtf8(entry.path)}, {"text", Utf16ToUtf8(entry.text)}, {"time", entry.time}});
    }
    file["summary"] = std::move(summary);
    file["notes"] = Utf16ToUtf8(marks.notes);
    // Readable and diffable: indented, letters as they are rather than \u escapes.
    return file.dump(2, ' ', false) + '\n';
  } catch (const std::bad_alloc&) {
    Fail(error, MarksError::kNoMemory);
    return {};
  }
}

bool DecodeMarksFile(std::string_view bytes, BookMarks& marks, MarksError* error) {
  marks = BookMarks{};
  try {
    const json file = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (file.is_discarded()) {
      Fail(error, MarksError::kDamaged);
      return false;
    }
    const auto format = file.is_object() ? file.find("format") : file.end();
    if (!file.is_object() || format == file.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != kFormatName) {
      Fail(error, MarksError::kNotMarks);
      return false;
    }
    const auto version = file.find("version");
    if (version == file.end() || !version->is_number()) {
      Fail(error, MarksError::kDamaged);
      return false;
    }
    if (!version->is_number_integer() || version->get<int64_t>() != kMarksFormatVersion) {
      Fail(error, MarksError::kOtherVersion);
      return false;
    }
    if (!ReadMarks(file, marks)) {
      marks = BookMarks{};
      Fail(error, MarksError::kDamaged);
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    marks = BookMarks{};
    Fail(error, MarksError::kNoMemory);
    return false;
  }
}

bool LoadMarksFile(const std::string& path, BookMarks& marks, MarksError* error) {
  FoldersError read_error = FoldersError::kNone;
  const FileBuffer bytes = ReadWholeFile(path, &read_error);
  if (!bytes) {
    marks = BookMarks{};
    Fail(error, read_error == FoldersError::kNoMemory   ? MarksError::kNoMemory
                : read_error == FoldersError::kNotFound ? MarksError::kNotFound
                                                        : MarksError::kCannotRead);
    return false;
  }
  return DecodeMarksFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), marks,
                         error);
}

bool SaveMarksFile(const std::string& path, const BookMarks& marks, MarksError* error) {
  MarksError encode_error = MarksError::kNone;
  const std::string text = EncodeMarksFile(marks, &encode_error);
  if (text.empty()) {
    Fail(error, encode_error);
    return false;
  }
  if (!WriteFileAtomically(path, text.data(), text.size())) {
    Fail(error, MarksError::kCannotWrite);
    return false;
  }
  return true;
}

void MergeMarks(BookMarks& into, const BookMarks& from) {
  for (const Mark& mark : from.marks) {
    const auto same =
        std::find_if(into.marks.begin(), into.marks.end(), [&](const Mark& m) { return SameMark(m, mark); });
    if (same == into.marks.end()) {
      into.marks.push_back(mark);
    } else if (same->note.empty()) {
      same->note = mark.note;
    }
  }
  for (const SummaryEntry& entry : from.summary) {
    const bool known = std::any_of(into.summary.begin(), into.summary.end(), [&](const SummaryEntry& e) {
      return e.path == entry.path && e.text == entry.text;
    });
    if (!known) into.summary.push_back(entry);
  }
  if (!from.notes.empty() && into.notes.find(from.notes) == std::u16string::npos) {
    if (!into.notes.empty()) into.notes += u"\n\n";
    into.notes += from.notes;
  }
}

}  // namespace lumiread
