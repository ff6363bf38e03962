// What a page names: the files it loads (pictures, scripts, styles, frames, sounds, movies) and the
// book addresses it opens (inner:// titles, go:// moves and start: files beside the book, in
// links, scripts and flashvars).
#pragma once

#include <optional>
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

// The place below a page's folder that a path (from FileReferencePath) written in a file of the
// folder from (a place below it, "" at the top) names, as the browser resolves it: "." and ".."
// applied, '/' between parts, no empty part. nullopt when it leads out of the page's folder, by
// ".." or from the root ('/'): into the run folder, where no file of the book is.
std::optional<std::u16string> ResolvePageReference(std::u16string_view from, std::u16string_view path);

}  // namespace lumiread
