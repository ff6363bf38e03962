// The page pane's page read aloud: its text and the marks of the words are the work of a script
// run in the page's documents (spoken_words.js) in the player's own script world, so that the
// book's scripts cannot reach it. A new assembled page, or a new document in the browser, is a
// change; a movie page shows no text.
#pragma once

#include "ui/speech/spoken_page.h"

class QString;

namespace lumiread {

class PagePane;

class WebSpokenPage : public SpokenPage {
  Q_OBJECT

 public:
  explicit WebSpokenPage(PagePane& pane, QObject* parent = nullptr);

  bool ShowsText() const override;
  void ReadText(size_t limit, std::function<void(std::u16string)> take) override;
  void ShowWord(size_t offset, size_t length) override;
  void ClearWord() override;

 private:
  // Calls a method of the script's reader in the page shown, when the document has one.
  void CallReader(const QString& call);

  PagePane& pane_;
};

}  // namespace lumiread
