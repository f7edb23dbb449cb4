#pragma once
// The preview's side list of the document's outline (a report's lots and summaries). It
// fills as pages arrive; choosing an entry shows its page scrolled to where the entry
// starts, and the selection follows the page shown.
#include <QListWidget>
#include <cstddef>

namespace r5::forms {

class PageViewer;

class OutlineList : public QListWidget {
    Q_OBJECT
  public:
    // The list reads `viewer`'s pages and moves it; the viewer must outlive the list.
    explicit OutlineList(PageViewer& viewer, QWidget* parent = nullptr);

    // Shows entry `row`'s page with the entry at the top of the view.
    void showEntry(int row);
    // Selects the last entry that starts on or before the page shown; an entry already
    // selected on that page stays selected (several may start on one page).
    void followPage();

    QSize sizeHint() const override;

  private:
    void restart();
    void takeNewEntries();

    PageViewer& viewer_;
    std::size_t listed_ = 0;  // outline entries of the viewer's pages already in the list
};

}  // namespace r5::forms
