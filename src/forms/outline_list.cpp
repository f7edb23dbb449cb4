/*
 * A side list of the report's outline marks, filled from the viewer's pages as they are produced;
 * listed_ counts the marks already taken. Picking an entry scrolls the viewer to that entry's page
 * and position. Page changes in the viewer select the last entry at or before the shown page.
 * Signals stay blocked while the list is changed from the viewer's side, so those changes do not
 * scroll the viewer back.
 */
#include "forms/outline_list.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <cmath>

#include "forms/page_viewer.h"

namespace r5::forms {

namespace {
constexpr int kPageRole = Qt::UserRole;     // 0-based page of the entry
constexpr int kTopRole = Qt::UserRole + 1;  // mm from the top of the paper
constexpr int kWidth = 220;
}  // namespace

OutlineList::OutlineList(PageViewer& viewer, QWidget* parent)
    : QListWidget(parent), viewer_(viewer) {
    setObjectName(QStringLiteral("ListaLotes"));
    setToolTip(QStringLiteral("Lotes e resumos do relatório"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVisible(false);  // until the document has an entry
    connect(&viewer_, &PageViewer::documentStarted, this, &OutlineList::restart);
    connect(&viewer_, &PageViewer::pageAdded, this, &OutlineList::takeNewEntries);
    connect(&viewer_, &PageViewer::pageChanged, this, &OutlineList::followPage);
    // A click also shows an entry that is already selected; keys move the selection.
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showEntry(row(item)); });
    connect(this, &QListWidget::currentRowChanged, this, &OutlineList::showEntry);
}

QSize OutlineList::sizeHint() const { return {kWidth, QListWidget::sizeHint().height()}; }

void OutlineList::restart() {
    // Blocked, so clearing the list does not emit currentRowChanged and jump the viewer.
    const QSignalBlocker quiet(this);
    clear();
    listed_ = 0;
    setVisible(false);
    takeNewEntries();
}

void OutlineList::takeNewEntries() {
    const auto& marks = viewer_.pages().marks();
    // With no new marks, nothing changes and a list without entries stays hidden.
    if (marks.size() == listed_) return;
    const QSignalBlocker quiet(this);  // new entries move nothing
    for (; listed_ < marks.size(); ++listed_) {
        const auto& [page, mark] = marks[listed_];
        // Each outline level indents by four spaces; level 2 gets 8.
        auto* item = new QListWidgetItem(QString(mark.level * 4, u' ') + mark.title);
        item->setData(kPageRole, page);
        item->setData(kTopRole, mark.y);
        item->setToolTip(mark.title);
        addItem(item);
    }
    setVisible(true);
    followPage();
}

void OutlineList::showEntry(int row) {
    const QListWidgetItem* entry = item(row);
    if (!entry) return;
    // Entries store 0-based pages while gotoPage takes 1-based ones. The top in mm is then scaled
    // to pixels, so 50 mm at 4 px/mm scrolls to 200.
    viewer_.gotoPage(entry->data(kPageRole).toInt() + 1);
    const double top = entry->data(kTopRole).toDouble();
    viewer_.verticalScrollBar()->setValue(
        static_cast<int>(std::lround(top * viewer_.pixelsPerMm())));
}

void OutlineList::followPage() {
    const int page = viewer_.absolutePageNo() - 1;
    const auto pageOf = [this](int row) { return item(row)->data(kPageRole).toInt(); };
    // An entry already selected on the shown page is kept, so a click on one of several entries on
    // the same page keeps that entry.
    if (currentRow() >= 0 && pageOf(currentRow()) == page) return;
    int last = -1;
    // The scan stops at the first entry past the page. With entries on pages 0, 0 and 3, page 2
    // selects row 1, and a page before every entry gives -1, which clears the selection.
    for (int r = 0; r < count() && pageOf(r) <= page; ++r) last = r;
    const QSignalBlocker quiet(this);  // following the page must not move it
    setCurrentRow(last);
    if (last >= 0) scrollToItem(item(last));
}

}  // namespace r5::forms
