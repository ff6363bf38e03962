// What a page names: the files it loads (pictures, scripts, styles, frames, sounds, movies) and the
// book addresses it opens (inner:// titles, go:// moves and start: files beside the book, in
// links, scripts and flashvars).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

struct PageReferences {
  // Values of src, href, background and data attributes, of the value of a movie <param>, and
  // of CSS url(...), as written; those with an address scheme ("x:") or a host ("//host/"), and
  // those with only a "#" part, are left out.
  std::vector<std::u16string> files;
  // Every inner://..., go://... and start:... text wherever it stands: up to the quote mark that opened it,
  // else up to a quote mark, '&', '<', '>' or a blank.
  std::vector<std::u16string> addresses;
};

// The references of page HTML (or a fragment), read leniently: any text gives some result.
// Comments (<!-- ... -->) are passed over.
PageReferences ExtractPageReferences(std::u16string_view html);

// A file reference as a path relative to the page's folders: the "?" and "#" parts cut off,
// "%XX" escapes of UTF-8 decoded and '\\' read as '/'.
std::u16string FileReferencePath(std::u16string_view reference);

}  // namespace lumiread
