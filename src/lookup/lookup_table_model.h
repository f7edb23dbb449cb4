#pragma once
// The lookup grids' table model over an in-memory dataset owned by the dialog.
// Grid columns are bound to result columns by name; one column may show the
// selection flag as a check box. The dataset's cursor is the focused row.
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include "dataaccess/dataset.h"

namespace r5::lookup {

struct RowColours {
    static inline const QColor focusedText{Qt::white};
    static inline const QColor focusedBackground{10, 36, 106};
    static inline const QColor activeText{Qt::black};
    static inline const QColor inactiveText{255, 0, 0};
};

class LookupTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit LookupTableModel(r5::data::Dataset& dataset, QObject* parent = nullptr);

    // One entry per grid column: the result column's name, empty for none.
    void setColumnBindings(const QStringList& fieldNames);
    const QStringList& columnBindings() const { return bindings_; }
    void bindColumn(int column, const QString& fieldName);
    // The grid column that shows the selection flag as a check box; -1 for none.
    void setCheckColumn(int column) { checkColumn_ = column; }
    // The column whose value "1" marks an active row; empty paints every row as active.
    void setActiveField(const QString& name) { activeField_ = name; }

    // Call after the dataset was opened, closed or reopened.
    void reload();
    int currentRow() const;
    // Moves the dataset's cursor; repaints the rows that lose and gain the focus.
    void setCurrentRow(int row);
    // Repaints every row after the marks changed in the dataset.
    void marksChanged();
    bool isRowActive(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::optional<int> fieldOf(int column) const;
    void repaintRow(int row);

    r5::data::Dataset& ds_;
    QStringList bindings_;
    int checkColumn_ = -1;
    QString activeField_;
};

}  // namespace r5::lookup
