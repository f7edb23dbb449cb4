/*
 * Runs the single-record lookup. Open wraps the caller's SELECT, binds every result column to the
 * grid, optionally fills the search panel, then blocks in exec and reads the chosen column from
 * the row under the cursor. Searches and title clicks both edit the statement lines the query
 * currently holds. A search therefore keeps the chosen order, and an order change keeps the search
 * clause and its bound value. Every model reset re-hides any ROWID column.
 */
#include "lookup/pesquisa_global7.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>

#include "lookup/statement_text.h"

namespace r5::lookup {

namespace {
constexpr auto kRowIdColumn = "ROWID";
// Case-insensitive, so "rowid" or "RowId" is also hidden and kept out of the search list.
bool isRowId(const QString& name) { return name.toUpper() == kRowIdColumn; }
}  // namespace

TF_PesquisaGlobal7::TF_PesquisaGlobal7(r5::data::Connection& connection, QWidget* parent)
    : LookupDialogBase(connection, kRecordLookupLayout, parent) {
    setObjectName("F_PesquisaGlobal7");
    grid_->setObjectName("DBGrid1");
    QHeaderView* titles = grid_->horizontalHeader();
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(grid_->viewport()->mapToGlobal(p)); });
    connect(titles, &QHeaderView::sectionClicked, this, &TF_PesquisaGlobal7::DBGrid1TitleClick);
    connect(grid_, &QAbstractItemView::doubleClicked, this, &TF_PesquisaGlobal7::DBGrid1DblClick);
    connect(&model_, &QAbstractItemModel::modelReset, this, &TF_PesquisaGlobal7::cdsMainAfterOpen);
}

r5::data::Value TF_PesquisaGlobal7::Open(const QString& SQL, int ResultField, int DefaultField,
                                         int DefaultOperator, pgStyle Style,
                                         const QString& OrderField) {
    style_ = Style;
    searchValue_.clear();
    model_.setColumnBindings({});
    openStatement(recordLookupBaseStatement(SQL, OrderField));
    QStringList names;
    for (const auto& f : ds_.fieldDefs()) names.append(f.name);
    // This reset fires modelReset, which runs cdsMainAfterOpen and hides ROWID in the new result.
    model_.setColumnBindings(names);

    setSearchAvailable(Style == pgWordSearch);
    if (Style == pgWordSearch) {
        int rowIdPos = -1;
        for (int i = 0; i < names.size(); ++i) {
            if (isRowId(names[i])) rowIdPos = i;
        }
        // Example: with results ROWID, CODE, NAME, a DefaultField of 3 gives 2 here. That becomes
        // 1 once ROWID leaves the list, which selects NAME. A DefaultField of 1 points at ROWID
        // itself and becomes -1.
        int selected = DefaultField - 1;  // counts the ROWID column
        if (rowIdPos >= 0) {
            if (selected == rowIdPos) selected = -1;
            if (selected > rowIdPos) --selected;
            names.removeAt(rowIdPos);
        }
        fillColumnList(names, selected, DefaultOperator);
    }

    r5::data::Value chosen;
    if (exec() == QDialog::Accepted) {
        const int column = ResultField - 1;
        // A ResultField of 0 or past the last column yields a null value, as does an empty result.
        if (ds_.isActive() && !ds_.eof() && column >= 0 && column < ds_.fieldCount())
            chosen = ds_.currentValue(column);
    }
    closeResult();
    return chosen;
}

void TF_PesquisaGlobal7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, leave the focus where the user
    // left it.
    if (event->spontaneous()) return;
    if (style_ == pgWordSearch) {
        startInSearchBox();
    } else {
        grid_->setFocus();
    }
}

void TF_PesquisaGlobal7::cdsMainAfterOpen() {
    const QStringList& names = model_.columnBindings();
    for (int c = 0; c < names.size(); ++c) grid_->setColumnHidden(c, isRowId(names[c]));
}

void TF_PesquisaGlobal7::B_LocalizaClick() {
    const Predicate clause = currentSearchClause();
    // Starts from the running statement rather than the base, so an ORDER BY set by a title click
    // survives the new search.
    QStringList lines = query_.sql();
    setSearchClause(lines, clause.condition);
    // Kept so that a later title click reopens with the same bound value.
    searchValue_ = clause.value;
    reportingFailures([&] { openStatement(lines, searchValue_); });
    if (!ds_.isActive()) return;
    focusFirstRow();
    // A single hit is accepted at once, without waiting for the user.
    if (ds_.recordCount() == 1) B_OKClick();
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column) {
    const QString name = model_.columnBindings().value(column);
    // Clicks on the header of an unbound column do nothing.
    if (name.isEmpty()) return;
    QStringList lines = query_.sql();
    setOrderBy(lines, name);
    reportingFailures([&] { openStatement(lines, searchValue_); });
}

}  // namespace r5::lookup
