// The search form at the bottom of the contents pane: the reader can show and hide it;
// it lays out its controls, and no search is attached to them yet.
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;

namespace lumiread {

class SearchView : public QWidget {
  Q_OBJECT

 public:
  explicit SearchView(QWidget* parent = nullptr);

  // The height the contents pane gives the form.
  static constexpr int kFormHeight = 150;

  QComboBox* query_box() const { return query_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QGroupBox* group_;
  QComboBox* query_;
};

// The process-wide switch of the search command: whether the form is shown. Starts off.
bool SearchFormVisible();
void SetSearchFormVisible(bool visible);

}  // namespace lumiread
