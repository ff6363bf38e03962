// Page HTML is a template: the book's shared replace rules turn tags such as "<swf>" into names
// or contents of the page's files, and the player adds what the embedded browser needs (document
// frame, code page, background colour, mascot switch, stored page info, filler after the head).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_store.h"
#include "book/book_source.h"

namespace lumiread {

// Why a page could not be built. Every function below that can fail reports it through its
// trailing argument; nothing is thrown out of them.
enum class TemplateError : uint8_t {
  kNone = 0,
  kTooLarge = 1,  // the page HTML, a file a rule reads, or the page being built passed kTemplateSizeLimit,
                  // or its rules would scan more than 16 times that in all
  kNoMemory = 2,  // memory for the page could not be had; says nothing about the book
};

// The most bytes of page HTML, of one file a rule reads, and characters of the page being built.
// A page is text a person wrote: anything larger is a bomb, refused before it fills memory.
inline constexpr size_t kTemplateSizeLimit = size_t{64} << 20;

// Where the "f(" and "fn(" rule forms find files.
struct TemplateFiles {
  // The folder in which the page folders' files are exposed (UTF-8, ending in '/'); its file
  // names are what the masks match.
  std::string run_folder;
  // Reads the file contents for "f(" from the archive (a file over kTemplateSizeLimit fails the
  // build; a reader that knows sizes should refuse such files itself before decoding them).
  BookSource& reader;
  // Archive folder prefixes, each ending in '/': the page folders in contents order, then the
  // common folder ("/book/data/p01/", "/book/data/common/"). The first that holds a name wins.
  std::vector<std::u16string> lookup_folders;
  // Lists the file names (UTF-8) of the run folder in place of reading it from disk, so that
  // names whose files are still being written count; unset: the folder's regular files.
  std::function<std::vector<std::string>()> list_run_folder = {};
};

// The settings the fixed tags read: the book's description and the user's "config.txt".
struct TemplateSettings {
  const SettingsStore& book_info;    // "bgpage", "menu-pipkin", "pipkin"
  const SettingsStore& user_config;  // "pipkin"
};

// The built page.
struct PageHtml {
  std::string html;               // windows-1251; characters the code page lacks become '?'
  std::u16string movie_swf_name;  // the "<swf>" rule's result: the page movie, empty when none
};

// The whole build: the raw windows-1251 page, then every replace rule (lines separated by CR LF,
// each "tag=value", trimmed of blank, TAB, CR and LF; empty lines skipped; tags matched literally
// and case-sensitively) in order through ReplaceTag, then ApplyTemplateTags. A rule naming no
// existing file yields an empty replacement; the page is still built. On failure both fields are
// empty and *error says why.
PageHtml BuildPageHtml(std::string_view raw_html, std::u16string_view replace_text,
                       const TemplateFiles& files, std::u16string_view stored_info,
                       const TemplateSettings& settings, TemplateError* error = nullptr);

// The text a rule value stands for:
//   "f(" mask ")"  (more than 3 characters): the windows-1251 contents of every run-folder file
//                  whose name matches mask, names lower-cased and sorted by code unit, each read
//                  from the first lookup folder that holds it (names none holds add nothing);
//   "fn(" mask ")" (more than 3 characters): the name of the first run-folder file that matches
//                  mask in the same sorted order (lower-cased names by code unit, then the names
//                  themselves), as the folder spells it; empty when none or when the value is
//                  shorter than 5 characters;
//   anything else, and any value of 3 characters or fewer: the value itself.
// The closing character of both forms is not examined: the last character is dropped. Masks use
// '*' and '?' and ignore letter case, the way the book's authoring system matched them. Only
// regular files are listed. Empty on failure, with *error set (the "f(" text would pass the limit).
std::u16string ResolveRuleValue(std::u16string_view value, const TemplateFiles& files,
                                TemplateError* error = nullptr);

// One replace rule: every occurrence of tag (case-sensitive; an empty tag replaces nothing) in
// html is replaced by ResolveRuleValue(value), scanning once from left to right. Returns the
// replacement text, which becomes the page movie's name when tag is exactly "<swf>". On failure
// (the result would pass the limit) returns nullopt with html unchanged.
std::optional<std::u16string> ReplaceTag(std::u16string& html, std::u16string_view tag,
                                         std::u16string_view value, const TemplateFiles& files,
                                         TemplateError* error = nullptr);

// The document frame and code page, searching without regard to ASCII case:
// 1. no "<body" and no "<frameset": wrapped as "<body bgcolor=<bgpage> >" + html + "</body>";
// 2. with "<head>": when "charset=" directly followed by '"' occurs anywhere, "windows-1251" is
//    inserted after the first such "charset=" (nothing removed); else, when no "charset=" occurs
//    from "<head>" on, kCharsetMetaLine is inserted after "<head>". Without "<head>":
//    "<head>" + kCharsetMetaLine + "</head>" + html;
// 3. no "<html>": wrapped as "<html>" + html + "</html>".
// False (html unspecified) when memory ran out.
bool FixHtmlFrame(std::u16string& html, TemplateError* error = nullptr);

// FixHtmlFrame, then "<bgpage>" = BookInfo "bgpage" (default "#FFFFFF"); "<pipkin>" = "1" or "0":
// when BookInfo "menu-pipkin" (default false) is true, UserConfig "pipkin" (default BookInfo
// "pipkin", default true), else always "1"; "<storeinfo>" = stored_info; and after the first
// "</head>" (any ASCII case) kHeadFillerLength blanks and CR LF. False (html unspecified) when the
// page would pass the limit or memory ran out.
bool ApplyTemplateTags(std::u16string& html, std::u16string_view stored_info,
                       const TemplateSettings& settings, TemplateError* error = nullptr);

inline constexpr std::u16string_view kCharsetMetaLine =
    u"<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">\r\n";
inline constexpr size_t kHeadFillerLength = 4096;

}  // namespace lumiread
