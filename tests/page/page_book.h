// A small book for the page-assembly tests, packed by the archive writer from readable text
// (names in lower case, as the packer stores them; "none" names a shared template that does not exist):
// HTML pages, a movie page with button movies, a shared template folder, pages whose HTML lies
// only in the shared folder or only under another name, and files outside the page folders.
#pragma once

#include <optional>
#include <string>

#include "lumiread-vfs/archive_writer.h"
#include "text/text_codec.h"

namespace lumiread::page_test {

// A settings or contents file as a book stores it: FF FE, UTF-16LE, CR LF lines.
inline std::string BookText(const std::u16string& lines) { return "\xFF\xFE" + EncodeUtf16Le(lines); }

// Page HTML and movie text are windows-1251.
inline std::string Cp1251(const std::u16string& text) { return Utf16ToCp1251(text); }

inline constexpr char16_t kContents[] =
    u"0\tlesson\tHtml\tp01/\r\n"
    u"0\tlesson\tMovie\tm01/\r\n"
    u"0\tnone\tEmpty\tnone/\r\n"
    u"0\twide\tWide\tp02/\r\n"
    u"0\twide\tCommonOnly\tp03/\r\n"
    u"0\tlesson\tTwo\ta1/|a2/\r\n"
    u"0\tnone\tIndex\tp04/\r\n"
    u"0\tnone\tRemap\tr01/\r\n"
    u"0\tnone\tNoSlash\tp01\r\n"
    u"0\tnone\tFrames\tf01/\r\n";

inline constexpr char16_t kMovieHtml[] =
    u"<html><head></head><body>\r\n"
    u"<object classid=\"clsid:D27CDB6E\" id=\"swf\"><param name=\"movie\" value=\"<swf>\">"
    u"<param name=\"flashvars\" value=\"a=1&name=Привет\"></object>\r\n"
    u"<object id=\"bt0\"><param name=\"flashvars\" value=\"&bt=1&gourl=go://next/\"></object>\r\n"
    u"</body></html>";

inline void AddPageBook(ArchiveWriter& w) {
  w.OpenFolder(u"book");
  w.AddFile(u"info.txt", BookText(u"disktitle=PageTest\r\nstart-delay=5\r\nsensor-alpha-bt=0.5\r\n"));
  w.AddFile(u"content.txt", BookText(kContents));
  w.AddFile(u"secret.txt", "book secret");
  w.OpenFolder(u"common");
  w.AddFile(u"lesson.txt", BookText(u"path=lesson/\r\nreplace=<swf>=fn(m*.swf)\r\n"));
  w.AddFile(u"wide.txt", BookText(u"path=wide/\r\n"));
  w.CloseFolder();
  w.OpenFolder(u"data");
  w.AddFile(u"secret.txt", "data secret");
  w.OpenFolder(u"lesson");
  w.AddFile(u"pageconfig.txt", BookText(u"prop-x=5\r\nhide-content=true\r\n"));
  w.AddFile(u"common.txt", "from lesson");
  w.CloseFolder();
  w.OpenFolder(u"wide");
  w.AddFile(u"data.htm", "<body>wide data</body>");
  w.AddFile(u"data2.htm", "<body>wide data2</body>");
  w.CloseFolder();
  w.OpenFolder(u"p01");
  w.AddFile(u"data.htm", "<html><head><title>p01</title></head><body>p01 data [<storeinfo>]</body></html>");
  w.AddFile(u"pic.txt", "picture");
  w.AddFile(u"рисунок.txt", "drawing");
  w.OpenFolder(u"sub");
  w.AddFile(u"inner.txt", "inner");
  w.CloseFolder();
  w.CloseFolder();
  w.OpenFolder(u"p0");
  w.AddFile(u"data.htm", "<body>p0 data</body>");
  w.CloseFolder();
  w.OpenFolder(u"m01");
  w.AddFile(u"pageconfig.txt", BookText(u"base-swf=true\r\nbt-swf=bt.swf\r\nprop-x=16\r\nprop-y=9\r\n"));
  w.AddFile(u"data2.htm", Cp1251(kMovieHtml));
  w.AddFile(u"main.swf", "FWS main movie");
  w.AddFile(u"bt.swf", "FWS button movie");
  w.CloseFolder();
  w.OpenFolder(u"p02");
  w.AddFile(u"data.htm", "<body>p02 data</body>");
  w.CloseFolder();
  w.OpenFolder(u"p03");
  w.AddFile(u"note.txt", "no page here");
  w.CloseFolder();
  w.OpenFolder(u"a1");
  w.AddFile(u"pageconfig.txt", BookText(u"prop-x=1\r\n"));
  w.AddFile(u"data.htm", "<body>a1 data</body>");
  w.AddFile(u"same.txt", "a1");
  w.CloseFolder();
  w.OpenFolder(u"a2");
  w.AddFile(u"data.htm", "<body>a2 data</body>");
  w.AddFile(u"same.txt", "a2");
  w.CloseFolder();
  w.OpenFolder(u"p04");
  w.AddFile(u"index.htm", "<body>index page</body>");
  w.CloseFolder();
  w.OpenFolder(u"r01");
  w.AddFile(u"pageconfig.txt", BookText(u"remap-data=true\r\n"));
  w.AddFile(u"data.htm", "<body>remap</body>");
  w.AddFile(u"data.inc", Cp1251(u"Привет, мир"));
  w.CloseFolder();
  w.OpenFolder(u"f01");
  w.AddFile(
      u"data.htm",
      "<html><head><title>frames</title></head>\r\n"
      "<frameset cols=\"30%,*\"><frame src=\"menu/Menu.htm\"><frame src=\"text.htm\"></frameset></html>");
  w.AddFile(u"text.htm", "<body>text frame</body>");
  w.OpenFolder(u"menu");
  w.AddFile(u"menu.htm", "<body><img src=\"../pics/a.png\"></body>");
  w.CloseFolder();
  w.OpenFolder(u"pics");
  w.AddFile(u"a.png", "picture a");
  w.CloseFolder();
  w.CloseFolder();
  w.CloseFolder();  // data
  w.CloseFolder();  // book
  w.OpenFolder(u"const");
  w.OpenFolder(u"ie");
  w.AddFile(u"black.htm", "<body bgcolor=black></body>");
  w.CloseFolder();
  w.CloseFolder();
}

// Writes the book to path; an error message, or nullopt when it was written.
inline std::optional<std::string> WritePageBook(const std::string& path) {
  ArchiveWriter writer;
  AddPageBook(writer);
  std::string image, error;
  const std::optional<ArchiveKey> key = ArchiveKey::BuiltIn();
  if (!key) return "no built-in key";
  if (!writer.Build(*key, {}, &image, &error) || !WriteArchiveImage(image, path, 0, &error)) return error;
  return std::nullopt;
}

}  // namespace lumiread::page_test
