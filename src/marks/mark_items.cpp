/*
 * Turns a book's marks into the text the window shows and decides what the mark commands do.
 * Labels pass through OneLine, which trims the text and folds blank and control runs into one
 * space, and then through Cut, which bounds the length with an ellipsis and never splits a
 * surrogate pair. AddMark and DeleteMark change a BookMarks in place; the other functions only
 * build strings. The limit texts in the messages are built from kMaxMarksFileSize and
 * kMaxMarkCount, so they follow those constants.
 */
#include "marks/mark_items.h"

#include <algorithm>

namespace lumiread {
namespace {

// Longer labels would widen the contents pane's tree beyond use.
constexpr size_t kMaxLabel = 80;
// A note's share of an item label; MarkItemLabel allows kMaxLabel plus this for the whole line.
constexpr size_t kMaxNoteInLabel = 40;
// findText needs text the page shows as one run; longer runs rarely match exactly.
constexpr size_t kMaxHighlight = 120;

// U+00A0 counts as blank, so no-break spaces are trimmed and folded like ordinary ones.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00a0'; }

std::u16string Trimmed(std::u16string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  // base() of the reverse iterator points one past the last non-blank; on empty or all-blank text
  // first is end and last is begin, so the check below gives an empty string.
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
  return first < last ? std::u16string(first, last) : std::u16string();
}

// One line: runs of blanks and control characters become one space.
std::u16string OneLine(std::u16string_view text) {
  std::u16string line;
  bool blank = false;
  for (char16_t c : Trimmed(text)) {
    // Control characters below U+0020 fold into the space like blanks; for example "a\t\n b"
    // becomes "a b".
    if (IsBlank(c) || c < 0x20) {
      blank = true;
      continue;
    }
    if (blank) line += u' ';
    blank = false;
    line += c;
  }
  return line;
}

std::u16string Number(size_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// A limit as it is written for the reader: digits in groups of three, joined by a no-break space.
std::u16string Grouped(size_t n) {
  std::u16string text = Number(n);
  // Inserts from the right so earlier positions stay valid: 200000 has six digits, a space goes
  // before index 3, giving "200 000", and at end 3 the loop stops.
  for (size_t end = text.size(); end > 3; end -= 3) text.insert(end - 3, 1, u'\u00a0');
  return text;
}

// The limits of a marks file, for the reader.
std::u16string TooLarge() { return u"больше " + Number(kMaxMarksFileSize >> 20) + u"\u00a0МБ"; }
std::u16string TooManyMarks() {
  return u"больше " + Grouped(kMaxMarkCount) + u" пометок или записей конспекта";
}

// Keeps text within limit characters: a longer text is cut to limit - 1 and the ellipsis added, so
// limit 40 on a 50-character text gives 39 characters plus "…"; dropping a trailing high surrogate
// makes it one shorter.
std::u16string Cut(std::u16string text, size_t limit) {
  if (text.size() <= limit) return text;
  text.resize(limit - 1);
  // Never half a surrogate pair.
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  return text + u"…";
}

}  // namespace

std::u16string_view MarkGroupLabel(MarkKind kind) {
  return kind == MarkKind::kBookmark ? u"Закладки" : u"Пометки";
}

std::u16string MarkItemLabel(const Mark& mark) {
  std::u16string label;
  if (mark.kind == MarkKind::kBookmark) {
    label = OneLine(mark.title.empty() ? mark.path : mark.title);
  } else {
    // Two characters are left for the quotes, so a passage alone stays within kMaxLabel.
    label = u"«" + Cut(OneLine(mark.text), kMaxLabel - 2) + u"»";
  }
  const std::u16string note = OneLine(mark.note);
  if (!note.empty()) label += u" — " + Cut(note, kMaxNoteInLabel);
  // Dash and note can pass the sum: an 80-character passage label, " — " and a 40-character note
  // make 123 characters, cut here to 119 plus the ellipsis.
  return Cut(std::move(label), kMaxLabel + kMaxNoteInLabel);
}

std::u16string MarkItemTip(const Mark& mark) {
  std::u16string tip = mark.path;
  if (!mark.text.empty()) tip += u"\n" + mark.text;
  if (!mark.note.empty()) tip += u"\n" + mark.note;
  return tip;
}

// Checks run in a fixed order: no page, then no selection, then a duplicate; only kAdded changes
// marks.
AddResult AddMark(BookMarks& marks, MarkOperation operation, const MarkedPage& page, int64_t time) {
  if (page.path.empty()) return AddResult::kNoPage;
  // A bookmark has empty text, so two bookmarks of one page count as the same mark below.
  const std::u16string text =
      operation == MarkOperation::kBookmark ? std::u16string() : Trimmed(page.selection);
  if (operation != MarkOperation::kBookmark && text.empty()) return AddResult::kNoSelection;
  // Summary entries are checked only against the summary, so one passage can be both marked and in
  // the summary.
  if (operation == MarkOperation::kSummaryEntry) {
    const bool known =
        std::any_of(marks.summary.begin(), marks.summary.end(),
                    [&](const SummaryEntry& entry) { return entry.path == page.path && entry.text == text; });
    if (known) return AddResult::kAlreadyThere;
    marks.summary.push_back({page.path, text, time});
    return AddResult::kAdded;
  }
  const MarkKind kind = operation == MarkOperation::kBookmark ? MarkKind::kBookmark : MarkKind::kPassage;
  const bool known = std::any_of(marks.marks.begin(), marks.marks.end(), [&](const Mark& mark) {
    return mark.kind == kind && mark.path == page.path && mark.text == text;
  });
  if (known) return AddResult::kAlreadyThere;
  // A new mark has no note; its title is copied from the page as it is shown now.
  marks.marks.push_back({kind, page.path, page.title, text, {}, time});
  return AddResult::kAdded;
}

std::u16string_view AddMessage(MarkOperation operation, AddResult result) {
  switch (result) {
    case AddResult::kAdded:
      switch (operation) {
        case MarkOperation::kBookmark:
          return u"Закладка сделана.";
        case MarkOperation::kPassage:
          return u"Пометка сделана.";
        case MarkOperation::kSummaryEntry:
          return u"Текст добавлен в конспект.";
      }
      break;
    case AddResult::kNoPage:
      return u"Страница не открыта.";
    case AddResult::kNoSelection:
      return u"Выделите текст на странице.";
    case AddResult::kAlreadyThere:
      switch (operation) {
        case MarkOperation::kBookmark:
          return u"Эта страница уже в закладках.";
        case MarkOperation::kPassage:
          return u"Этот текст уже помечен.";
        case MarkOperation::kSummaryEntry:
          return u"Этот текст уже в конспекте.";
      }
      break;
  }
  return {};
}

MarkTarget TargetOf(const Mark& mark) {
  if (mark.kind == MarkKind::kBookmark) return {mark.path, {}};
  const std::u16string text = Trimmed(mark.text);
  // find_first_of gives npos when there is no line break, and min turns that into the whole text;
  // "first\r\nsecond" gives "first".
  const size_t line_end = std::min(text.find_first_of(u"\r\n"), text.size());
  std::u16string line = Trimmed(std::u16string_view(text).substr(0, line_end));
  // Cut without an ellipsis, since the highlight must be text the page really has; the size check
  // keeps line non-empty, so back() below is valid.
  if (line.size() > kMaxHighlight) {
    line.resize(kMaxHighlight);
    if (line.back() >= 0xD800 && line.back() <= 0xDBFF) line.pop_back();
  }
  return {mark.path, line};
}

std::u16string MissingPageMessage(std::u16string_view path) {
  return u"Страницы «" + std::u16string(path) + u"» в этой книге нет.";
}

bool DeleteMark(BookMarks& marks, std::optional<size_t> chosen) {
  // The index is checked against the current list, so a choice made before the list shrank is
  // refused instead of erasing past the end.
  if (!chosen || *chosen >= marks.marks.size()) return false;
  marks.marks.erase(marks.marks.begin() + static_cast<std::ptrdiff_t>(*chosen));
  return true;
}

std::u16string SummaryEntryLabel(const SummaryEntry& entry) { return entry.text + u"\n— " + entry.path; }

std::u16string SummaryText(const BookMarks& marks) {
  std::u16string text;
  for (const SummaryEntry& entry : marks.summary) {
    // Entries are separated by a blank line; each is its text, then a line with a dash and its
    // title path.
    if (!text.empty()) text += u"\n\n";
    text += SummaryEntryLabel(entry);
  }
  return text;
}

MarksFileChoice SaveMarksChoice(std::u16string_view book_title) {
  // An empty or blank title leaves name empty, which the all-dots test below accepts, so such a
  // book is also named "Книга".
  std::u16string name = OneLine(book_title);
  std::replace_if(
      name.begin(), name.end(), [](char16_t c) { return c == u'/' || c == u'\\' || c == u':' || c < 0x20; },
      u'_');
  // A name of dots alone would name a folder.
  if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u'.'; })) name = u"Книга";
  // The title part is cut to kMaxLabel with an ellipsis before the fixed suffix is added, so the
  // suffix is never shortened.
  return {u"Сохранить пометки", Cut(std::move(name), kMaxLabel) + u" - пометки.json",
          u"Пометки (*.json);;Все файлы (*)"};
}

MarksFileChoice LoadMarksChoice() { return {u"Загрузить пометки", {}, u"Пометки (*.json);;Все файлы (*)"}; }

std::u16string MarksFileMessage(MarksError error, std::u16string_view file) {
  std::u16string reason;
  switch (error) {
    case MarksError::kNone:
      break;
    case MarksError::kNoMemory:
      reason = u"не хватило памяти";
      break;
    case MarksError::kDamaged:
      reason = u"файл повреждён";
      break;
    case MarksError::kNotMarks:
      reason = u"это не файл пометок";
      break;
    case MarksError::kOtherVersion:
      reason = u"файл пометок другой версии программы";
      break;
    case MarksError::kNotFound:
      reason = u"файла нет";
      break;
    case MarksError::kCannotRead:
      reason = u"файл не читается";
      break;
    case MarksError::kCannotWrite:
      reason = u"файл не записывается";
      break;
    case MarksError::kCannotSetAside:
      reason = u"старый файл не удалось переименовать";
      break;
    // Said of a file read and of one the marks would make.
    case MarksError::kTooLarge:
      // The suffix makes the limit a whole clause, for example "больше 64 МБ, такого файла пометок
      // не бывает".
      reason = TooLarge() + u", такого файла пометок не бывает";
      break;
    case MarksError::kTooManyMarks:
      reason = TooManyMarks() + u", столько не бывает";
      break;
  }
  return u"Файл " + std::u16string(file) + u": " + reason + u".";
}

std::u16string SetAsideMessage(MarksError reason, std::u16string_view kept_as) {
  // Codes not named here, kDamaged among them, are all described as damage.
  const std::u16string why = reason == MarksError::kOtherVersion ? u"был записан другой версией программы"
                             : reason == MarksError::kNotMarks ? u"не является файлом пометок"
                             : reason == MarksError::kTooLarge     ? TooLarge()
                             : reason == MarksError::kTooManyMarks ? u"содержит " + TooManyMarks()
                                                                   : u"повреждён";
  return u"Прежний файл пометок " + why + u"; он сохранён как " + std::u16string(kept_as) +
         u", пометки начаты заново.";
}

std::u16string LoadedMessage(size_t marks_added, size_t entries_added) {
  // Both counts zero get their own sentence instead of a line of two zeros.
  if (marks_added == 0 && entries_added == 0) return u"Новых пометок в файле нет.";
  return u"Загружено пометок: " + Number(marks_added) + u", записей конспекта: " + Number(entries_added) +
         u".";
}

}  // namespace lumiread
