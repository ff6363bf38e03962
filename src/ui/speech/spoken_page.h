// What reading aloud needs of the page shown: its text as the reader sees it (or the reader's
// selection), and the word being spoken marked on the page. The window's page is a web page
// (web_spoken_page.h); tests give a page of their own.
#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <string>

namespace lumiread {

class SpokenPage : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Whether the page shows text to read (a movie page has none).
  virtual bool ShowsText() const = 0;
  // Calls back with the text to speak, at most limit UTF-16 units: the reader's selection when
  // there is one (it is taken away, so that the marks show), else the page's whole text from
  // the top; empty when the page has none. Asynchronous; never called once the page is gone.
  virtual void ReadText(size_t limit, std::function<void(std::u16string)> take) = 0;
  // Marks the word at [offset, offset + length) of the text ReadText gave last, and scrolls the
  // page so that it shows; the word marked before is unmarked.
  virtual void ShowWord(size_t offset, size_t length) = 0;
  // Unmarks the word marked.
  virtual void ClearWord() = 0;

 signals:
  // Another page (or another document of it) is shown: the text read from it is gone.
  void Changed();
};

}  // namespace lumiread
