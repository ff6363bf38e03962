// The marks file's reading and the merge as they were first written: straightforward and slow
// (the whole file as a JSON tree; each mark looked for among all the others). Kept as the
// reference that the reading and merging of large files must match exactly, for every file
// within the limits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "marks/book_marks.h"
#include "text/text_codec.h"

namespace lumiread::marks_reference {

using nlohmann::json;

// Returns the member as UTF-16. An absent member gives an empty string, or nothing when required.
// A member of any other type gives nothing.
inline std::optional<std::u16string> TextMember(const json& object, const char* name, bool required = false) {
  const auto it = object.find(name);
  if (it == object.end()) return required ? std::nullopt : std::optional<std::u16string>(std::u16string());
  if (!it->is_string()) return std::nullopt;
  return Utf8ToUtf16(it->get_ref<const std::string&>());
}

// An absent time reads as 0. nlohmann stores non-negative integers as unsigned, so
// 9223372036854775807 passes the check and 9223372036854775808 is refused. -9223372036854775808
// arrives as a signed integer and is taken. Floats and other types are refused.
inline std::optional<int64_t> TimeMember(const json& object) {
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

// Reads all four text members before checking any of them. One absent path or wrong-typed member
// refuses the whole mark.
inline std::optional<Mark> ReadMark(const json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto kind = object.find("kind");
  if (kind == object.end() || !kind->is_string()) return std::nullopt;
  Mark mark;
  if (kind->get_ref<const std::string&>() == "bookmark") {
    mark.kind = MarkKind::kBookmark;
  } else if (kind->get_ref<const std::string&>() == "passage") {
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

inline std::optional<SummaryEntry> ReadSummaryEntry(const json& object) {
  if (!object.is_object()) return std::nullopt;
  auto path = TextMember(object, "path", true);
  auto text = TextMember(object, "text");
  const std::optional<int64_t> time = TimeMember(object);
  if (!path || !text || !time) return std::nullopt;
  return SummaryEntry{std::move(*path), std::move(*text), *time};
}

// Absent lists and notes are allowed. One bad item refuses the whole file, leaving whatever was
// already pushed for the caller to clear. Notes of null are refused because TextMember accepts
// only strings.
inline bool ReadMarks(const json& file, BookMarks& marks) {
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

// What the file's bytes read as: kNone and the marks, or the reason and no marks.
inline MarksError DecodeMarksFile(std::string_view bytes, BookMarks& marks) {
  // Cleared first, so every early return leaves empty marks.
  marks = BookMarks{};
  // Without exceptions, any syntax error gives a discarded value instead of throwing.
  const json file = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (file.is_discarded()) return MarksError::kDamaged;
  const auto format = file.is_object() ? file.find("format") : file.end();
  if (!file.is_object() || format == file.end() || !format->is_string() ||
      format->get_ref<const std::string&>() != "lumiread-marks") {
    return MarksError::kNotMarks;
  }
  const auto version = file.find("version");
  // A missing or non-numeric version is damage. A numeric one that is wrong is another version.
  if (version == file.end() || !version->is_number()) return MarksError::kDamaged;
  // 18446744073709551617 does not fit uint64 and is parsed as a float. 18446744073709551615 fits
  // as unsigned but reads as -1 through get<int64_t>. Both, like 1e0 and 1.5, are kOtherVersion.
  if (!version->is_number_integer() || version->get<int64_t>() != 1) return MarksError::kOtherVersion;
  if (!ReadMarks(file, marks)) {
    // ReadMarks may have pushed items before failing, so they are discarded here.
    marks = BookMarks{};
    return MarksError::kDamaged;
  }
  return MarksError::kNone;
}

// Marks are the same when kind, path and text match; title, note and time are ignored. Each mark
// is looked for among all marks so far, including ones added earlier in this merge, so duplicates
// within from collapse. A match with an empty note takes from's note, even an empty one, so the
// first non-empty note wins.
inline void MergeMarks(BookMarks& into, const BookMarks& from) {
  for (const Mark& mark : from.marks) {
    const auto same = std::find_if(into.marks.begin(), into.marks.end(), [&](const Mark& m) {
      return m.kind == mark.kind && m.path == mark.path && m.text == mark.text;
    });
    if (same == into.marks.end()) {
      into.marks.push_back(mark);
    } else if (same->note.empty()) {
      same->note = mark.note;
    }
  }
  for (const SummaryEntry& entry : from.summary) {
    // Summary entries are the same when path and text match; time is ignored.
    const bool known = std::any_of(into.summary.begin(), into.summary.end(), [&](const SummaryEntry& e) {
      return e.path == entry.path && e.text == entry.text;
    });
    if (!known) into.summary.push_back(entry);
  }
  // from's notes are appended, after a blank line when into already has notes, unless they already
  // occur anywhere inside into's notes.
  if (!from.notes.empty() && into.notes.find(from.notes) == std::u16string::npos) {
    if (!into.notes.empty()) into.notes += u"\n\n";
    into.notes += from.notes;
  }
}

}  // namespace lumiread::marks_reference
