/*
 * Exposes the dialog's in-memory dataset as a Qt table. Each grid column reads the result column
 * named in its binding, and row colours come from the dataset cursor and the active-flag column.
 * One optional column shows and edits the selection flag through the row_marks helpers. The
 * dataset's cursor is the focused row, so moving it or writing a mark through it must repaint both
 * the row that lost the focus and the row that gained it. Row and column counts are read live, so
 * a reload or rebind is needed whenever the dataset reopens.
 */
#include "lookup/lookup_table_model.h"

#include "lookup/row_marks.h"

namespace r5::lookup {

LookupTableModel::LookupTableModel(r5::data::Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), ds_(dataset) {}

void LookupTableModel::setColumnBindings(const QStringList& fieldNames) {
    beginResetModel();
    bindings_ = fieldNames;
    endResetModel();
}

void LookupTableModel::bindColumn(int column, const QString& fieldName) {
    // No model reset here, so modelReset handlers do not run; only this column's header and cells
    // are refreshed.
    bindings_[column] = fieldName;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void LookupTableModel::reload() {
    // An empty reset is enough: counts and values are read from the dataset on demand, so the view
    // only has to start over.
    beginResetModel();
    endResetModel();
}

// -1 when the dataset is closed or its cursor is past the last record.
int LookupTableModel::currentRow() const { return ds_.isActive() && !ds_.eof() ? ds_.recNo() : -1; }

void LookupTableModel::setCurrentRow(int row) {
    // Out-of-range rows and the row already focused are ignored, so neither triggers a repaint.
    if (row < 0 || row >= rowCount() || row == currentRow()) return;
    const int old = currentRow();
    ds_.setRecNo(row);
    if (old >= 0) repaintRow(old);
    repaintRow(row);
}

void LookupTableModel::marksChanged() {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void LookupTableModel::repaintRow(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

std::optional<int> LookupTableModel::fieldOf(int column) const {
    if (column < 0 || column >= bindings_.size() || bindings_[column].isEmpty()) return {};
    return ds_.fieldIndex(bindings_[column]);
}

bool LookupTableModel::isRowActive(int row) const {
    // With no active column configured, every row paints as active. A configured name missing from
    // the result makes every row inactive. Only the text "1" counts as active, so "0", "" or "S"
    // paint as inactive.
    if (activeField_.isEmpty()) return true;
    const auto field = ds_.fieldIndex(activeField_);
    return field && ds_.value(row, *field).toString() == "1";
}

int LookupTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !ds_.isActive() ? 0 : ds_.recordCount();
}

int LookupTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(bindings_.size());
}

QVariant LookupTableModel::data(const QModelIndex& index, int role) const {
    // The row check guards against a dataset that shrank or closed before the view caught up.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const bool focused = index.row() == currentRow();
    switch (role) {
        case Qt::DisplayRole: {
            if (index.column() == checkColumn_) return {};
            const auto field = fieldOf(index.column());
            return field ? QVariant(ds_.value(index.row(), *field).toString()) : QVariant();
        }
        case Qt::CheckStateRole:
            if (index.column() != checkColumn_) return {};
            return isChecked(ds_, index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole:
            // The focused row's colours override the active or inactive text colour.
            if (focused) return RowColours::focusedText;
            return isRowActive(index.row()) ? RowColours::activeText : RowColours::inactiveText;
        case Qt::BackgroundRole:
            return focused ? QVariant(RowColours::focusedBackground) : QVariant();
        default:
            return {};
    }
}

bool LookupTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check column is editable, and only through its check state.
    if (role != Qt::CheckStateRole || index.column() != checkColumn_ || index.row() >= rowCount())
        return false;
    const int old = currentRow();
    // setChecked moves the cursor to the edited row, so the previously focused row must be
    // repainted as well.
    setChecked(ds_, index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    if (old >= 0 && old != index.row()) repaintRow(old);
    repaintRow(index.row());
    return true;
}

Qt::ItemFlags LookupTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == checkColumn_) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant LookupTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= bindings_.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The header text is the bound column name; the check column's title is blank.
    if (role == Qt::DisplayRole) return section == checkColumn_ ? QString() : bindings_[section];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

}  // namespace r5::lookup
