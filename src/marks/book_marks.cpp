#include "marks/book_marks.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>
#include <vector>

#include "folders/whole_file.h"
#include "platform/atomic_file.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

using nlohmann::json;

constexpr std::string_view kFormatName = "lumiread-marks";
constexpr std::string_view kBookmarkKind = "bookmark";
constexpr std::string_view kPassageKind = "passage";

// Reads a marks file as the parser meets its parts, keeping only what the format reads: a file
// full of members the format does not know takes no memory for them. Where a member appears
// twice, the last one counts, as for every JSON reader that keeps one value per name. A mark
// list stops the reading once it passes kMaxMarkCount.
class MarksFileReader final : public json::json_sax_t {
 public:
  // Why the file cannot be read as marks, given the parser's result; kNone for marks.
  MarksError Result(bool parsed) const {
    if (too_many_) return MarksError::kTooManyMarks;
    if (!parsed) return MarksError::kDamaged;
    if (!root_is_object_ || !format_ok_) return MarksError::kNotMarks;
    if (version_ == Version::kMissing || version_ == Version::kNotNumber) return MarksError::kDamaged;
    if (version_ == Version::kOther) return MarksError::kOtherVersion;
    if (!lists_ok_[kMarksList] || !lists_ok_[kSummaryList] || !notes_ok_) return MarksError::kDamaged;
    return MarksError::kNone;
  }
  BookMarks& marks() { return marks_; }

  bool null() override { return Value(Token{}); }
  bool boolean(bool /*value*/) override { return Value(Token{}); }
  bool number_integer(json::number_integer_t value) override {
    return Value(Token{.type = Token::kInteger, .integer = value});
  }
  bool number_unsigned(json::number_unsigned_t value) override {
    // Beyond int64_t: no number a marks file holds.
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return Value(Token{.type = Token::kOtherNumber});
    return Value(Token{.type = Token::kInteger, .integer = static_cast<int64_t>(value)});
  }
  bool number_float(json::number_float_t /*value*/, const std::string& /*text*/) override {
    return Value(Token{.type = Token::kOtherNumber});
  }
  bool string(std::string& text) override { return Value(Token{.type = Token::kString, .text = &text}); }
  bool binary(json::binary_t& /*value*/) override { return Value(Token{}); }
  bool start_object(size_t /*elements*/) override { return Value(Token{.type = Token::kObject}); }
  bool start_array(size_t /*elements*/) override { return Value(Token{.type = Token::kArray}); }
  bool end_object() override { return End(); }
  bool end_array() override { return End(); }
  bool key(std::string& name) override {
    if (skipped_ > 0) return true;
    if (depth_ == kInFile) member_ = MemberNamed(name);
    if (depth_ == kInItem) field_ = FieldNamed(name);
    return true;
  }
  bool parse_error(size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) override {
    return false;
  }

 private:
  struct Token {
    enum Type : uint8_t { kOther, kInteger, kOtherNumber, kString, kObject, kArray } type = kOther;
    int64_t integer = 0;
    const std::string* text = nullptr;
    bool container() const { return type == kObject || type == kArray; }
  };
  // How deep the reader is in the parts it reads.
  enum Depth : uint8_t { kOutside, kInFile, kInList, kInItem };
  enum class Member : uint8_t { kOther, kFormat, kVersion, kMarks, kSummary, kNotes };
  enum class Field : uint8_t { kOther, kKind, kPath, kTitle, kText, kNote, kTime };
  enum class Version : uint8_t { kMissing, kNotNumber, kOther, kOurs };
  enum class State : uint8_t { kMissing, kGood, kBad };
  static constexpr size_t kMarksList = 0;
  static constexpr size_t kSummaryList = 1;

  // A mark or summary entry as its fields come.
  struct Item {
    std::array<State, 7> states{};  // by Field
    Mark mark;
    bool Usable(Field field) const { return states[static_cast<size_t>(field)] != State::kBad; }
    bool Good(Field field) const { return states[static_cast<size_t>(field)] == State::kGood; }
  };

  static Member MemberNamed(std::string_view name) {
    if (name == "format") return Member::kFormat;
    if (name == "version") return Member::kVersion;
    if (name == "marks") return Member::kMarks;
    if (name == "summary") return Member::kSummary;
    if (name == "notes") return Member::kNotes;
    return Member::kOther;
  }
  Field FieldNamed(std::string_view name) const {
    if (name == "path") return Field::kPath;
    if (name == "text") return Field::kText;
    if (name == "time") return Field::kTime;
    if (member_ == Member::kSummary) return Field::kOther;
    if (name == "kind") return Field::kKind;
    if (name == "title") return Field::kTitle;
    if (name == "note") return Field::kNote;
    return Field::kOther;
  }

  bool Value(const Token& token) {
    if (skipped_ > 0) {
      if (token.container()) ++skipped_;
      return true;
    }
    switch (depth_) {
      case kOutside:
        root_is_object_ = token.type == Token::kObject;
        return Enter(token, root_is_object_);
      case kInFile:
        return Enter(token, FileMember(token));
      case kInList:
        return ListItem(token);
      case kInItem:
        ItemField(token);
        return Enter(token, false);
    }
    return true;
  }

  // Goes into a container the reader reads, or past one it does not.
  bool Enter(const Token& token, bool read) {
    if (!token.container()) return true;
    if (read) {
      depth_ = static_cast<Depth>(depth_ + 1);
    } else {
      skipped_ = 1;
    }
    return true;
  }

  bool End() {
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    if (depth_ == kInItem) FinishItem();
    depth_ = static_cast<Depth>(depth_ - 1);
    return true;
  }

  // A member of the file's object; true when it is a list to read.
  bool FileMember(const Token& token) {
    switch (member_) {
      case Member::kFormat:
        format_ok_ = token.type == Token::kString && *token.text == kFormatName;
        return false;
      case Member::kVersion:
        version_ = token.type == Token::kInteger
                       ? (token.integer == kMarksFormatVersion ? Version::kOurs : Version::kOther)
                   : token.type == Token::kOtherNumber ? Version::kOther
                                                       : Version::kNotNumber;
        return false;
      case Member::kNotes:
        notes_ok_ = token.type == Token::kString;
        marks_.notes = notes_ok_ ? Utf8ToUtf16(*token.text) : std::u16string();
        return false;
      case Member::kMarks:
      case Member::kSummary: {
        list_ = member_ == Member::kMarks ? kMarksList : kSummaryList;
        lists_ok_[list_] = token.type == Token::kArray;
        list_size_ = 0;
        if (list_ == kMarksList) {
          marks_.marks.clear();
        } else {
          marks_.summary.clear();
        }
        return lists_ok_[list_];
      }
      case Member::kOther:
        return false;
    }
    return false;
  }

  bool ListItem(const Token& token) {
    if (++list_size_ > kMaxMarkCount) {
      too_many_ = true;
      return false;  // stops the parser
    }
    if (token.type != Token::kObject) lists_ok_[list_] = false;
    item_ = Item{};
    return Enter(token, token.type == Token::kObject);
  }

  void ItemField(const Token& token) {
    if (field_ == Field::kOther || !lists_ok_[list_]) return;
    bool good = token.type == Token::kString;
    Mark& mark = item_.mark;
    switch (field_) {
      case Field::kKind:
        good = good && (*token.text == kBookmarkKind || *token.text == kPassageKind);
        if (good) mark.kind = *token.text == kBookmarkKind ? MarkKind::kBookmark : MarkKind::kPassage;
        break;
      case Field::kTime:
        good = token.type == Token::kInteger;
        mark.time = token.integer;
        break;
      case Field::kPath:
      case Field::kTitle:
      case Field::kText:
      case Field::kNote: {
        std::u16string& text = field_ == Field::kPath    ? mark.path
                               : field_ == Field::kTitle ? mark.title
                               : field_ == Field::kText  ? mark.text
                                                         : mark.note;
        text = good ? Utf8ToUtf16(*token.text) : std::u16string();
        break;
      }
      case Field::kOther:
        break;
    }
    item_.states[static_cast<size_t>(field_)] = good ? State::kGood : State::kBad;
  }

  void FinishItem() {
    if (!lists_ok_[list_]) return;
    Item& item = item_;
    const bool usable = item.Good(Field::kPath) && item.Usable(Field::kText) && item.Usable(Field::kTime);
    if (list_ == kSummaryList) {
      lists_ok_[list_] = usable;
      if (usable)
        marks_.summary.push_back({std::move(item.mark.path), std::move(item.mark.text), item.mark.time});
      return;
    }
    lists_ok_[list_] =
        usable && item.Good(Field::kKind) && item.Usable(Field::kTitle) && item.Usable(Field::kNote);
    if (lists_ok_[list_]) marks_.marks.push_back(std::move(item.mark));
  }

  Depth depth_ = kOutside;
  size_t skipped_ = 0;  // containers open inside one the reader passes over
  bool root_is_object_ = false;
  bool format_ok_ = false;
  Version version_ = Version::kMissing;
  bool notes_ok_ = true;
  std::array<bool, 2> lists_ok_ = {true, true};
  Member member_ = Member::kOther;
  size_t list_ = kMarksList;
  size_t list_size_ = 0;
  bool too_many_ = false;
  Field field_ = Field::kOther;
  Item item_;
  BookMarks marks_;
};

// What makes two marks, or two summary entries, the same.
auto SameKey(const Mark& mark) { return std::tie(mark.kind, mark.path, mark.text); }
auto SameKey(const SummaryEntry& entry) { return std::tie(entry.path, entry.text); }

size_t HashOf(const Mark& mark) {
  const std::hash<std::u16string_view> hash;
  return hash(mark.path) ^ (hash(mark.text) * 31) ^ static_cast<size_t>(mark.kind);
}
size_t HashOf(const SummaryEntry& entry) {
  const std::hash<std::u16string_view> hash;
  return hash(entry.path) ^ (hash(entry.text) * 31);
}

// Orders entries so that equal ones are next to each other, in n log n: by a hash of what makes
// them the same first, so that sorting many rarely reads their text, then by that itself.
template <typename Entry>
std::strong_ordering Compare(size_t hash_a, const Entry& a, size_t hash_b, const Entry& b) {
  if (hash_a != hash_b) return hash_a <=> hash_b;
  // Three-way: a text equal in both is compared once, not twice as by "<".
  return SameKey(a) <=> SameKey(b);
}

// Where needle first occurs in text, in time linear in both (Knuth, Morris and Pratt): the
// standard library's searches take quadratic time on text that repeats, as notes may. npos
// when it does not.
size_t FindText(std::u16string_view text, std::u16string_view needle) {
  if (needle.empty()) return 0;
  // border[i]: the length of the longest proper prefix of needle[0..i] that is also its suffix
  // (notes are far shorter than 4 Gi characters: a file holds at most 64 MiB).
  std::vector<uint32_t> border(needle.size(), 0);
  for (size_t i = 1, length = 0; i < needle.size(); ++i) {
    while (length > 0 && needle[i] != needle[length]) length = border[length - 1];
    if (needle[i] == needle[length]) ++length;
    border[i] = static_cast<uint32_t>(length);
  }
  for (size_t i = 0, matched = 0; i < text.size(); ++i) {
    while (matched > 0 && text[i] != needle[matched]) matched = border[matched - 1];
    if (text[i] == needle[matched]) ++matched;
    if (matched == needle.size()) return i + 1 - matched;
  }
  return std::u16string_view::npos;
}

// The additions of a merge to one list, worked out before into changes: the entries of from
// that into lacks, each once in from's order, and for every entry of from the index of the
// entry it is the same as in the merged list (the first of equal ones, as a search from the
// start would find it).
template <typename Entry>
std::pair<std::vector<const Entry*>, std::vector<size_t>> MergeList(const std::vector<Entry>& into,
                                                                    const std::vector<Entry>& from) {
  // Every entry of both lists by its position: into's index, or into's size and from's index.
  struct Sorted {
    size_t hash;
    const Entry* entry;
    size_t position;
  };
  std::vector<Sorted> all;
  all.reserve(into.size() + from.size());
  for (size_t i = 0; i < into.size(); ++i) all.push_back({HashOf(into[i]), &into[i], i});
  for (size_t i = 0; i < from.size(); ++i) all.push_back({HashOf(from[i]), &from[i], into.size() + i});
  std::sort(all.begin(), all.end(), [](const Sorted& a, const Sorted& b) {
    const std::strong_ordering order = Compare(a.hash, *a.entry, b.hash, *b.entry);
    return order != 0 ? order < 0 : a.position < b.position;
  });
  // Each entry of from with the first position of its equals.
  std::vector<size_t> first(from.size());
  for (size_t start = 0, end = 0; start < all.size(); start = end) {
    const Sorted& head = all[start];
    for (end = start; end < all.size() &&
                      (end == start || Compare(head.hash, *head.entry, all[end].hash, *all[end].entry) == 0);
         ++end) {
      if (all[end].position >= into.size()) first[all[end].position - into.size()] = head.position;
    }
  }
  std::vector<const Entry*> added;
  std::vector<size_t> same(from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    if (first[i] < into.size()) {
      same[i] = first[i];
    } else if (first[i] == into.size() + i) {
      same[i] = into.size() + added.size();
      added.push_back(&from[i]);
    } else {
      same[i] = same[first[i] - into.size()];
    }
  }
  return {std::move(added), std::move(same)};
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
    case MarksError::kTooLarge:
      return "larger than a marks file may be (" + std::to_string(kMaxMarksFileSize >> 20) + " MiB)";
    case MarksError::kTooManyMarks:
      return "more marks or summary entries than a marks file may hold (" + std::to_string(kMaxMarkCount) +
             " of each)";
  }
  return "unknown error";
}

std::string EncodeMarksFile(const BookMarks& marks, MarksError* error) {
  // Nothing is written that could not be read back.
  if (marks.marks.size() > kMaxMarkCount || marks.summary.size() > kMaxMarkCount) {
    Fail(error, MarksError::kTooManyMarks);
    return {};
  }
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
    std::string text = file.dump(2, ' ', false) + '\n';
    if (text.size() > kMaxMarksFileSize) {
      Fail(error, MarksError::kTooLarge);
      return {};
    }
    return text;
  } catch (const std::bad_alloc&) {
    Fail(error, MarksError::kNoMemory);
    return {};
  }
}

bool DecodeMarksFile(std::string_view bytes, BookMarks& marks, MarksError* error) {
  marks = BookMarks{};
  if (bytes.size() > kMaxMarksFileSize) {
    Fail(error, MarksError::kTooLarge);
    return false;
  }
  try {
    MarksFileReader reader;
    const MarksError result = reader.Result(json::sax_parse(bytes.begin(), bytes.end(), &reader));
    if (result != MarksError::kNone) {
      Fail(error, result);
      return false;
    }
    marks = std::move(reader.marks());
    return true;
  } catch (const std::bad_alloc&) {
    marks = BookMarks{};
    Fail(error, MarksError::kNoMemory);
    return false;
  }
}

bool LoadMarksFile(const std::string& path, BookMarks& marks, MarksError* error) {
  // A file past the limit is not read at all.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) > kMaxMarksFileSize) {
    marks = BookMarks{};
    Fail(error, MarksError::kTooLarge);
    return false;
  }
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

bool MergeMarks(BookMarks& into, const BookMarks& from, MarksError* error) {
  try {
    const auto [added_marks, same_marks] = MergeList(into.marks, from.marks);
    const auto [added_entries, same_entries] = MergeList(into.summary, from.summary);
    if ((!added_marks.empty() && into.marks.size() + added_marks.size() > kMaxMarkCount) ||
        (!added_entries.empty() && into.summary.size() + added_entries.size() > kMaxMarkCount)) {
      Fail(error, MarksError::kTooManyMarks);
      return false;
    }
    // Every copy is made before into changes, so that running out of memory leaves it whole.
    // The note of each mark of the result: the first note that is not empty, its own first.
    const size_t old_size = into.marks.size();
    std::vector<const std::u16string*> notes;
    notes.reserve(old_size + added_marks.size());
    for (const Mark& mark : into.marks) notes.push_back(&mark.note);
    for (const Mark* mark : added_marks) notes.push_back(&mark->note);
    for (size_t i = 0; i < from.marks.size(); ++i) {
      const std::u16string*& note = notes[same_marks[i]];
      if (note->empty()) note = &from.marks[i].note;
    }
    std::vector<std::pair<size_t, std::u16string>> filled;
    for (size_t i = 0; i < old_size; ++i) {
      if (notes[i] != &into.marks[i].note && !notes[i]->empty()) filled.emplace_back(i, *notes[i]);
    }
    std::vector<Mark> new_marks;
    new_marks.reserve(added_marks.size());
    for (size_t i = 0; i < added_marks.size(); ++i) {
      new_marks.push_back(*added_marks[i]);
      new_marks.back().note = *notes[old_size + i];
    }
    std::vector<SummaryEntry> new_entries;
    new_entries.reserve(added_entries.size());
    for (const SummaryEntry* entry : added_entries) new_entries.push_back(*entry);
    const bool add_notes =
        !from.notes.empty() && FindText(into.notes, from.notes) == std::u16string_view::npos;
    std::u16string merged_notes;
    if (add_notes) merged_notes = into.notes.empty() ? from.notes : into.notes + u"\n\n" + from.notes;
    into.marks.reserve(old_size + new_marks.size());
    into.summary.reserve(into.summary.size() + new_entries.size());

    // Nothing below allocates.
    for (auto& [index, note] : filled) into.marks[index].note = std::move(note);
    std::move(new_marks.begin(), new_marks.end(), std::back_inserter(into.marks));
    std::move(new_entries.begin(), new_entries.end(), std::back_inserter(into.summary));
    if (add_notes) into.notes.swap(merged_notes);
    return true;
  } catch (const std::bad_alloc&) {
    Fail(error, MarksError::kNoMemory);
    return false;
  }
}

}  // namespace lumiread
