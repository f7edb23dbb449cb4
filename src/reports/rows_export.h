#pragma once
// The report's rows taken to a spreadsheet: one row per animal and band with its lot's
// columns and every column the detail band prints, as XLSX (a second sheet holds the
// summaries) or as CSV. The columns come from layouts/R5_rows.json. Files are written
// whole or not at all, as the PDF is.
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "dataaccess/value.h"
#include "reportengine/report_error.h"
#include "reports/rastreabilidade_model.h"

namespace r5::reports {

enum class SheetFormat { Xlsx, Csv };

// Rows written so far of the total; returning false stops the export.
using RowsProgress = std::function<bool(int done, int total)>;

// The export was stopped through its progress hook; no file was left behind.
class ExportCancelled : public r5::engine::ReportError {
  public:
    using ReportError::ReportError;
};

// One column of a sheet: the dataset field, its header, how the cell is typed.
struct SheetColumn {
    enum class Type { Text, Number, Date };
    QString field;
    QString header;
    Type type = Type::Text;
    QString format;    // the spreadsheet's number format, or a date format "dd/mm/yyyy"
    double width = 0;  // in characters; 0 keeps the sheet's default
};

// One summary table of the second sheet: a title row, a header row, the rows, a total row.
struct SummaryTable {
    QString dataset;  // the query whose dataset it shows: Q_RESUMO or Q_Resumo_Idade
    QString title;
    std::vector<SheetColumn> columns;
};

struct RowsSheetLayout {
    QString rowsSheet;
    QString summarySheet;
    QString totalLabel;
    std::vector<SheetColumn> columns;
    std::vector<SummaryTable> summaries;
};

// Reads the description of the sheets; throws LayoutError naming what is wrong.
RowsSheetLayout parseRowsSheetLayout(const QByteArray& json);
// The report's sheets, from the library's resources.
const RowsSheetLayout& r5RowsSheetLayout();

// The format a file name asks for by its extension (.xlsx or .csv, any letter case).
std::optional<SheetFormat> sheetFormatFor(const QString& path);

// One CSV field: numbers in the locale's decimal separator without grouping, dates in
// the column's format, quoted (doubling quotes) when it holds ; " or a line break.
QString csvField(const r5::data::Value& value, const SheetColumn& column, const QLocale& locale);

// Writes the rows of the model's last run to `path`; the summaries are opened when the
// run has not opened them yet. `progress` is called as rows are written. Throws
// ExportCancelled when the hook stops it, ReportError on any other failure; either way no
// file is left at `path` (an older file there stays) nor beside it. Returns the rows written.
int exportRows(RastreabilidadeModel& model, const QString& path, SheetFormat format,
               const RowsProgress& progress = {}, const QLocale& locale = QLocale());

}  // namespace r5::reports
