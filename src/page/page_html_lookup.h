// Which file of the archive holds a page's HTML: the page assembler and the book search read
// the same one.
#pragma once

#include <string_view>

#include "platform/file_buffer.h"

namespace lumiread {

class LimitedBookReader;
struct TemplateFiles;

// "data2.htm" and "data.htm" (the large field tries "data2.htm" first), each in the first page
// folder and then in the template's folder; else the first "*.htm" the page's folders expose,
// in the order of the "fn(" rules. Empty when the page has none (the reader says whether a
// read failed).
FileBuffer FindPageHtml(LimitedBookReader& reader, const TemplateFiles& files, std::u16string_view primary,
                        std::u16string_view common, bool large_field);

}  // namespace lumiread
