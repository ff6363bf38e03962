// Turning one readable source file into the book file it stands for.
#pragma once

#include <string>
#include <string_view>

#include "book-maker/findings.h"

namespace lumiread {

// Whether a file name ends with ending (lower-case ASCII), ignoring the case of ASCII letters.
bool NameEndsWith(std::string_view name, std::string_view ending);

// The conversions of one source file into the book's encodings, by the ending of its name:
//   ".txt" (settings and contents): UTF-8 (an optional mark dropped) or UTF-16 with a mark, to
//          FF FE and UTF-16LE with CR LF line ends;
//   ".htm", ".html", ".inc": UTF-8 to windows-1251, unless the page declares a code page other
//          than windows-1251 or UTF-8 (then as it is); a page that declares UTF-8 has the
//          declaration rewritten to windows-1251 and each character windows-1251 lacks written
//          as a character reference ("&#128512;") outside its scripts and styles;
//   ".movie": the movie its description builds (the book file is named ".swf");
//   anything else: as it is.
struct ConvertedFile {
  std::string name;     // the book file's name (UTF-8)
  std::string content;  // in the book's encoding; a lossy conversion when problem is set
  // What stops the file from converting: "line 3: ..." for a person; empty when it converted.
  std::string problem;
  FindingKind kind = FindingKind::kEncoding;
};
ConvertedFile ConvertSourceFile(std::string_view name, std::string_view bytes);

// The code page a page declares in its head ("charset=...", quoted or not), lower-cased; empty
// when it declares none.
std::string DeclaredCharset(std::string_view html);

// Whether a declared code page (lower-cased) is windows-1251 under one of its names.
bool NamesWindows1251(std::string_view charset);

}  // namespace lumiread
